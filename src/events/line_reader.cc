#include "events/line_reader.h"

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

bool LineReader::AtEnd() { return Peek() == kEnd; }

const std::string& LineReader::ReadLine() {
  if (is_at_end_) RaiseError(kInputPastEndOfFile, Place::kReadLine);
  line_.clear();
  bool follows_text_lf = false;
  for (int byte = Peek(); byte != kEnd; byte = Peek()) {
    // Most bytes are plain text: take the whole run of them up to the next
    // byte with a rule of its own in one piece.
    const char* const run_start = block_.data() + block_offset_;
    const char* const block_end = block_.data() + block_size_;
    const char* run_end = run_start;
    while (run_end != block_end && !HasARuleOfItsOwn(*run_end)) ++run_end;
    if (run_end != run_start) {
      const auto run_length = static_cast<std::size_t>(run_end - run_start);
      if (line_.size() + run_length >= kMaxTextLength) {
        RaiseError(kIllegalFunctionCall, Place::kReadLine);
      }
      line_.append(run_start, run_length);
      block_offset_ += run_length;
      follows_text_lf = false;
      continue;
    }
    Consume();
    const char c = static_cast<char>(byte);
    if (c == kNul) continue;
    if (c == kCr && !follows_text_lf) {
      if (Peek() == kLf) Consume();
      return line_;
    }
    if (line_.size() + 1 >= kMaxTextLength) {
      RaiseError(kIllegalFunctionCall, Place::kReadLine);
    }
    line_ += c;
    follows_text_lf = (c == kLf);
  }
  return line_;
}

void LineReader::Close() {
  if (!is_open_) return;
  is_open_ = false;
  host_.Close(file_);
}

}  // namespace winglore
