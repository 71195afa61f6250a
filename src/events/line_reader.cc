#include "events/line_reader.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "errors/error_code.h"
#include "errors/failure.h"
#include "text/text.h"

namespace winglore {
namespace {
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kNul = '\0';
constexpr char kEndOfFileMark = '\x1A';

bool HasARuleOfItsOwn(char c) {
  return c == kCr || c == kLf || c == kNul || c == kEndOfFileMark;
}

// Sixteen bytes compared at once; GCC and Clang turn this into the
// machine's own vector instructions wherever it has them.
using SixteenBytes = unsigned char __attribute__((vector_size(16)));

// The index of the first byte whose mask is set, in the order the bytes
// stand in memory.
int FirstMarked(std::uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return std::countr_zero(mask) / 8;
  } else {
    return std::countl_zero(mask) / 8;
  }
}

// The first byte from `from` on with a rule of its own, or `end`. Nearly
// every byte of an event file is plain text, so the search goes sixteen
// bytes at a time, and looks closer only at sixteen that hold a control
// byte: all four with a rule of their own are below 0x1B.
inline const char* FindByteWithARule(const char* from, const char* end) {
  while (end - from >= 16) {
    SixteenBytes bytes;
    std::memcpy(&bytes, from, sizeof bytes);
    std::uint64_t halves[2];
    const auto low = bytes < 0x1B;
    std::memcpy(halves, &low, sizeof halves);
    if ((halves[0] | halves[1]) != 0) {
      const auto marked = (bytes == kCr) | (bytes == kLf) | (bytes == kNul) |
                          (bytes == kEndOfFileMark);
      std::memcpy(halves, &marked, sizeof halves);
      if (halves[0] != 0) return from + FirstMarked(halves[0]);
      if (halves[1] != 0) return from + 8 + FirstMarked(halves[1]);
    }
    from += 16;
  }
  while (from != end && !HasARuleOfItsOwn(*from)) ++from;
  return from;
}

}  // namespace

void LineReader::Open(std::string_view name) {
  Start(host_.OpenForReading(name));
}

void LineReader::OpenPath(std::string_view path) {
  Start(host_.OpenPathForReading(path));
}

void LineReader::Start(FileId file) {
  file_ = file;
  is_open_ = true;
  is_at_end_ = false;
  block_offset_ = block_size_ = 0;
}

int LineReader::Peek() {
  if (is_at_end_) return kEnd;
  if (block_offset_ == block_size_) {
    CopyPendingBytes();
    block_size_ = host_.Read(file_, block_.data(), block_.size());
    block_offset_ = 0;
    if (block_size_ == 0) {
      is_at_end_ = true;
      return kEnd;
    }
  }
  const char byte = block_[block_offset_];
  if (byte == kEndOfFileMark) {
    is_at_end_ = true;
    return kEnd;
  }
  return static_cast<unsigned char>(byte);
}

void LineReader::CopyPendingBytes() {
  // Nothing pending: the line can still start afresh wherever it goes on.
  if (line_is_copied_ || pending_length_ == 0) return;
  line_.assign(block_.data() + pending_start_, pending_length_);
  pending_length_ = 0;
  line_is_copied_ = true;
}

void LineReader::Take(std::size_t offset, std::size_t length) {
  if (LineLength() + length >= kMaxTextLength) {
    RaiseError(kIllegalFunctionCall, Place::kReadLine);
  }
  if (!line_is_copied_ && pending_start_ + pending_length_ == offset) {
    pending_length_ += length;
    return;
  }
  CopyPendingBytes();
  line_.append(block_.data() + offset, length);
}

std::string_view LineReader::ReadLine() {
  if (is_at_end_) RaiseError(kInputPastEndOfFile, Place::kReadLine);
  // Most lines stand whole in the block and end in CR LF, or in a CR with
  // the next line's first byte after it: hand those out at once.
  const char* const start = block_.data() + block_offset_;
  const char* const block_end = block_.data() + block_size_;
  const char* const stop = FindByteWithARule(start, block_end);
  if (block_end - stop >= 2 && *stop == kCr) {
    block_offset_ = static_cast<std::size_t>(stop - block_.data()) +
                    (stop[1] == kLf ? 2 : 1);
    return std::string_view(start, static_cast<std::size_t>(stop - start));
  }
  line_.clear();
  line_is_copied_ = false;
  pending_start_ = block_offset_;
  pending_length_ = 0;
  bool follows_text_lf = false;
  for (int byte = Peek(); byte != kEnd; byte = Peek()) {
    // Peek may have begun a new block.
    if (!line_is_copied_ && pending_length_ == 0)
      pending_start_ = block_offset_;
    const char* const run_start = block_.data() + block_offset_;
    const char* const run_end =
        FindByteWithARule(run_start, block_.data() + block_size_);
    if (run_end != run_start) {
      const auto run_length = static_cast<std::size_t>(run_end - run_start);
      Take(block_offset_, run_length);
      block_offset_ += run_length;
      follows_text_lf = false;
      continue;
    }
    const std::size_t offset = block_offset_;
    Consume();
    const char c = static_cast<char>(byte);
    if (c == kNul) {
      CopyPendingBytes();
      continue;
    }
    if (c == kCr && !follows_text_lf) {
      if (Peek() == kLf) Consume();
      break;
    }
    Take(offset, 1);
    follows_text_lf = (c == kLf);
  }
  if (line_is_copied_) return line_;
  return std::string_view(block_.data() + pending_start_, pending_length_);
}
void LineReader::Close() {
  if (!is_open_) return;
  is_open_ = false;
  host_.Close(file_);
}

}  // namespace winglore
