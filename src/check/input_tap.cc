#include "check/input_tap.h"

#include "check/day_key.h"
#include "events/event_record.h"

namespace winglore {
namespace {

constexpr char kEndOfFileMark = '\x1A';

}  // namespace

FileId InputTap::OpenForReading(std::string_view name) {
  if (input_) return OpenPathForReading(name);
  file_ = host().OpenForReading(name);
  is_open_ = true;
  return file_;
}

FileId InputTap::OpenPathForReading(std::string_view path) {
  file_ = input_ ? kInputFile : host().OpenPathForReading(path);
  is_open_ = true;
  return file_;
}

std::size_t InputTap::Read(FileId file, char* buffer, std::size_t size) {
  const std::size_t got = file == kInputFile ? input_(buffer, size)
                                             : host().Read(file, buffer, size);
  Look(std::string_view(buffer, got));
  return got;
}

void InputTap::Close(FileId file) {
  is_open_ = false;
  if (file != kInputFile) host().Close(file);
}

void InputTap::ReadPastEndMark() {
  if (!is_open_ || !has_end_mark_) return;
  std::array<char, 4096> block;
  while (Read(file_, block.data(), block.size()) > 0) {
  }
  // The last line after the mark may end without a line end.
  if (!is_key_after_done_ && ParseDayKey(key_after_)) ++event_lines_after_;
  is_key_after_done_ = true;
}

void InputTap::Look(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size() && first_count_ < 4; ++i) {
    first_bytes_[first_count_++] = bytes[i];
  }
  if (!has_end_mark_) {
    // Every byte of the file passes here: the mark is looked for a block at
    // a time, and only the last bytes before it are looked at one by one.
    const std::size_t mark = bytes.find(kEndOfFileMark);
    const std::size_t before =
        mark == std::string_view::npos ? bytes.size() : mark;
    std::size_t kept = 0;
    char kept_bytes[2] = {};
    for (std::size_t i = before; i > 0 && kept < 2; --i) {
      if (bytes[i - 1] != '\0') kept_bytes[kept++] = bytes[i - 1];
    }
    if (kept == 2) {
      last_ = kept_bytes[0];
      before_last_ = kept_bytes[1];
    } else if (kept == 1) {
      before_last_ = last_;
      last_ = kept_bytes[0];
    }
    if (mark == std::string_view::npos) return;
    has_end_mark_ = true;
    mark_starts_line_ =
        last_ == 0 || last_ == '\r' || (last_ == '\n' && before_last_ == '\r');
    bytes.remove_prefix(mark + 1);
  }
  for (const char byte : bytes) LookPastEndMark(byte);
}

void InputTap::LookPastEndMark(char byte) {
  ++bytes_after_;
  if (byte == kEndOfFileMark || byte == '\0') return;
  has_text_after_ = true;
  if (byte == '\r' || byte == '\n') {
    if (!is_key_after_done_ && ParseDayKey(key_after_)) ++event_lines_after_;
    key_after_.clear();
    is_key_after_done_ = false;
    return;
  }
  if (is_key_after_done_) return;
  key_after_ += byte;
  if (key_after_.size() == static_cast<std::size_t>(kDayKeyLength)) {
    if (ParseDayKey(key_after_)) ++event_lines_after_;
    is_key_after_done_ = true;
  }
}

}  // namespace winglore
