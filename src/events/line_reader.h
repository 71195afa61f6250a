#ifndef WINGLORE_EVENTS_LINE_READER_H_
#define WINGLORE_EVENTS_LINE_READER_H_

#include <array>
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
  // True when no further byte can be had; looks one byte ahead.
  bool AtEnd();
  // The next line, valid until the next call. A line of 32,767 bytes or more
  // raises 5. Call only when AtEnd is false.
  const std::string& ReadLine();
  void Close();

 private:
  static constexpr int kEnd = -1;

  void Start(FileId file);

  // The next byte without consuming it, or kEnd by the end rule.
  int Peek();
  void Consume() { ++block_offset_; }

  Host& host_;
  FileId file_ = 0;
  bool is_open_ = false;
  bool is_at_end_ = false;
  std::array<char, 512> block_{};
  std::size_t block_offset_ = 0;
  std::size_t block_size_ = 0;
  std::string line_;
};

}  // namespace winglore

#endif  // WINGLORE_EVENTS_LINE_READER_H_
