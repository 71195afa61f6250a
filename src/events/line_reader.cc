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
}  // namespace

void LineReader::Open(std::string_view name) {
  file_ = host_.OpenForReading(name);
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
