#include "check/text_fixer.h"

#include "check/encodings.h"

namespace winglore {
namespace {

constexpr std::size_t kOutputChunk = std::size_t{64} * 1024;
constexpr char32_t kByteOrderMark = 0xFEFF;

// The length of the UTF-8 sequence a byte begins, or 0.
std::size_t SequenceLength(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return 2;
  if (byte >= 0xE0 && byte <= 0xEF) return 3;
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  return 0;
}

bool IsContinuationByte(unsigned char byte) {
  return byte >= 0x80 && byte <= 0xBF;
}

}  // namespace

void TextFixer::Feed(std::string_view bytes) {
  for (const char byte : bytes) Take(byte);
  if (output_.size() >= kOutputChunk) {
    out_(output_);
    output_.clear();
  }
}

void TextFixer::Finish() {
  if (!held_.empty()) ReleaseHeld();
  if (is_after_cr_) {
    is_after_cr_ = false;
    output_ += "\r\n";
    ++tally_.line_ends;
  }
  out_(output_);
  output_.clear();
}

void TextFixer::Take(char byte) {
  if (is_past_end_mark_) {
    output_ += byte;
    return;
  }
  if (is_after_cr_) {
    is_after_cr_ = false;
    output_ += "\r\n";
    EndLine();
    if (byte == '\n') return;
    ++tally_.line_ends;  // a CR alone
  }
  const auto value = static_cast<unsigned char>(byte);
  if (!held_.empty()) {
    if (IsContinuationByte(value)) {
      held_ += byte;
      if (held_.size() == held_length_) ResolveHeld();
      return;
    }
    ReleaseHeld();
  }
  if (const std::size_t length = SequenceLength(value)) {
    held_ = byte;
    held_length_ = length;
    return;
  }
  TakePlain(byte);
}

void TextFixer::TakePlain(char byte) {
  is_at_start_ = false;
  const auto value = static_cast<unsigned char>(byte);
  switch (byte) {
    case '\x1A':
      is_past_end_mark_ = true;
      output_ += byte;
      return;
    case '\r':
      is_after_cr_ = true;
      return;
    case '\n':
      output_ += "\r\n";
      ++tally_.line_ends;
      EndLine();
      return;
    case '\t': {
      const std::size_t blanks = kTabStop - column_ % kTabStop;
      output_.append(blanks, ' ');
      column_ += blanks;
      ++tally_.tabs;
      return;
    }
    case '\0':
      // The program drops it, and it takes no column.
      output_ += byte;
      return;
    default:
      if (value >= 0x80) NoteOtherByte(value);
      output_ += byte;
      ++column_;
  }
}

void TextFixer::ResolveHeld() {
  const Utf8Character utf8 = Utf8At(held_);
  if (utf8.length == 0) {
    ReleaseHeld();
    return;
  }
  if (utf8.character == kByteOrderMark && is_at_start_) {
    tally_.byte_order_mark = true;
  } else if (const auto cp437 = Cp437ByteOf(utf8.character);
             cp437 && converts_utf8_) {
    output_ += static_cast<char>(*cp437);
    ++tally_.characters;
    ++column_;
  } else {
    output_ += held_;
    if (!cp437) {
      if (tally_.kept_characters++ == 0) tally_.first_kept_line = line_;
    }
    ++column_;
  }
  is_at_start_ = false;
  held_.clear();
}

void TextFixer::ReleaseHeld() {
  is_at_start_ = false;
  for (const char byte : held_) {
    NoteOtherByte(static_cast<unsigned char>(byte));
    output_ += byte;
    ++column_;
  }
  held_.clear();
}

void TextFixer::NoteOtherByte(unsigned char byte) {
  if (tally_.first_other_line != 0) return;
  tally_.first_other_line = line_;
  tally_.first_other_byte = byte;
}

void TextFixer::EndLine() {
  column_ = 0;
  ++line_;
}

}  // namespace winglore
