#ifndef WINGLORE_CHECK_EVENT_FILE_CHECK_H_
#define WINGLORE_CHECK_EVENT_FILE_CHECK_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/day_key.h"
#include "events/line_reader.h"
#include "host/host.h"

namespace winglore {

// The event file a check reads: a path as the user named it, or the
// program's own WINGLORE.DAT in the current directory, found as the program
// finds it.
class EventFileSource {
 public:
  EventFileSource() = default;
  explicit EventFileSource(std::string path) : path_(std::move(path)) {}

  // How reports name the file.
  std::string Label() const;
  void OpenLines(LineReader& reader) const;
  FileId OpenBytes(Host& host) const;

 private:
  std::optional<std::string> path_;
};

enum class Severity { kNote, kWarning, kError };

// One problem of one line: an error when the program will get the line wrong
// or never show it, a warning when it shows the line, but likely not as its
// author meant, a note when it works as meant and only some years skip it.
struct Finding {
  long line = 0;  // counted as the program reads lines, from 1
  Severity severity = Severity::kWarning;
  std::string reason;
};

// The lines of each day of the year, continuations included, as the program
// will find them, past the 30 it keeps too.
class YearTally {
 public:
  void Add(MonthDay day) { ++lines_[DaySlot(day)]; }
  int Lines(MonthDay day) const { return lines_[DaySlot(day)]; }

 private:
  std::array<int, kDaySlots> lines_{};
};

struct EventFileReport {
  std::vector<Finding> findings;
  YearTally tally;
  long lines_read = 0;
  // False when a line stopped the reading, as it stops every run.
  bool is_complete = true;
};

// Reads the file as lines through the program's own LineReader, so that
// every finding is about what the program will see, and once more as bytes
// for what it never sees, past the 0x1A that ends it. A file that cannot be
// opened or read raises the code the program would get.
EventFileReport CheckEventFile(Host& host, const EventFileSource& source);

}  // namespace winglore

#endif  // WINGLORE_CHECK_EVENT_FILE_CHECK_H_
