#ifndef WINGLORE_EVENTS_LINE_READER_H_
#define WINGLORE_EVENTS_LINE_READER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"

namespace winglore {

// Splits a DOS text file into lines, front to back through a 512-byte block:
// a CR ends a line (an LF right after it belongs to the line end), an LF
// that follows no line-ending CR is text and makes a CR right after it text
// too, NUL bytes are dropped, and 0x1A ends the file for good. Nothing else
// is changed or trimmed.
class LineReader {
 public:
  explicit LineReader(Host& host) : host_(host) {}

  // Read only, with no claim that would keep other processes out.
  void Open(std::string_view name);
  // The same for a path as the system spells it (Host::OpenPathForReading).
  void OpenPath(std::string_view path);
  // True when no further byte can be had; looks one byte ahead. Asked once
  // a line, so the common case, a plain byte in the block, stays inline.
  bool AtEnd() {
    if (!is_at_end_ && block_offset_ < block_size_ &&
        block_[block_offset_] != '\x1A') {
      return false;
    }
    return Peek() == kEnd;
  }
  // The next line, valid until the next call of any member. A line of 32,767
  // bytes or more raises 5. Call only when AtEnd is false.
  std::string_view ReadLine();
  void Close();

 private:
  static constexpr int kEnd = -1;

  void Start(FileId file);

  // The next byte without consuming it, or kEnd by the end rule.
  int Peek();
  void Consume() { ++block_offset_; }
  // Adds the `length` bytes of the block from `offset` on to the line.
  void Take(std::size_t offset, std::size_t length);
  // Copies the part of the line still standing in the block into line_,
  // before the block is refilled or a dropped byte breaks it.
  void CopyPendingBytes();
  std::size_t LineLength() const {
    return line_is_copied_ ? line_.size() : pending_length_;
  }

  Host& host_;
  FileId file_ = 0;
  bool is_open_ = false;
  bool is_at_end_ = false;
  std::array<char, 512> block_{};
  std::size_t block_offset_ = 0;
  std::size_t block_size_ = 0;
  // Most lines stand whole in the block and are handed out from there; a
  // line that spans two blocks, or loses a NUL, is copied into line_.
  std::size_t pending_start_ = 0;
  std::size_t pending_length_ = 0;
  bool line_is_copied_ = false;
  std::string line_;
};

}  // namespace winglore

#endif  // WINGLORE_EVENTS_LINE_READER_H_
