// The line reader and the day selection over arbitrary bytes: anything a
// hand-kept WINGLORE.DAT may hold. The input is a small header, then the file:
//
//   bytes 0, 1  the month and day the clock shows first
//   bytes 2, 3  the month and day it shows after that
//   byte 4      how many reads of the clock show the first date (255: all)
//   byte 5      the most bytes one read of the file hands over (0: all asked)
//   byte 6      0xFF: the file starts with a line of plain text a little
//               short of the text limit, which the rest carries on, so that
//               the limit is reached from any bytes
//   bytes 7 on  the file
//
// The lines the reader hands out, with either of its searches for control
// bytes, must be exactly those a byte-at-a-time reading of the rules gives,
// and the day's table exactly the lines of the date the clock showed as each
// was read.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error_code.h"
#include "errors/failure.h"
#include "events/day_table.h"
#include "events/event_record.h"
#include "events/line_reader.h"
#include "invariant.h"
#include "support/fake_host.h"
#include "text/text.h"

namespace winglore::fuzzing {

using test::FakeHost;
namespace {

constexpr std::size_t kHeaderSize = 7;
constexpr std::size_t kLongLineStart = kMaxTextLength - 48;

// Reads that may come up short, as from a pipe or a slow device.
class ShortReadHost : public FakeHost {
 public:
  explicit ShortReadHost(std::size_t most_per_read)
      : most_per_read_(most_per_read) {}

  std::size_t Read(FileId file, char* buffer, std::size_t size) override {
    if (most_per_read_ > 0 && size > most_per_read_) size = most_per_read_;
    return FakeHost::Read(file, buffer, size);
  }

 private:
  std::size_t most_per_read_;
};

struct Reading {
  std::vector<std::string> lines;
  bool is_too_long = false;  // the reading stopped at a line at the limit
};

// The reading rules, one byte at a time and nothing clever.
Reading ReadByTheRules(std::string_view file) {
  // Nothing from the first end-of-file mark on is read.
  file = file.substr(0, file.find('\x1a'));
  Reading reading;
  std::size_t next = 0;
  while (next < file.size()) {
    std::string line;
    bool follows_text_lf = false;
    while (next < file.size()) {
      const char c = file[next++];
      if (c == '\0') continue;
      if (c == '\r' && !follows_text_lf) {
        if (next < file.size() && file[next] == '\n') ++next;
        break;
      }
      if (line.size() + 1 >= kMaxTextLength) {
        reading.is_too_long = true;
        return reading;
      }
      line += c;
      follows_text_lf = c == '\n';
    }
    reading.lines.push_back(std::move(line));
  }
  return reading;
}

// No NUL and no end-of-file mark, and a CR only where it follows an LF: an
// LF CR LF inside a line is three bytes of text.
void ExpectWellFormed(std::string_view line) {
  Expect(line.find('\0') == std::string_view::npos, "a line holds no NUL");
  Expect(line.find('\x1a') == std::string_view::npos, "a line holds no 0x1A");
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\r') {
      Expect(i > 0 && line[i - 1] == '\n', "a CR in a line follows an LF");
    }
  }
  Expect(line.size() < kMaxTextLength, "a line is shorter than the limit");
}

bool IsInOrderIn(std::string_view pieces, std::string_view whole) {
  std::size_t next = 0;
  for (char c : pieces) {
    next = whole.find(c, next);
    if (next == std::string_view::npos) return false;
    ++next;
  }
  return true;
}

CalendarDate DateOf(std::uint8_t month, std::uint8_t day) {
  return {2026, 1 + month % 12, 1 + day % 31};
}

std::string KeyOf(const CalendarDate& date) {
  char key[8];
  std::snprintf(key, sizeof key, "%02d-%02d", date.month, date.day);
  return key;
}

void CheckReader(const std::string& file, std::size_t most_per_read,
                 LineReader::Search search, const Reading& expected) {
  ShortReadHost host(most_per_read);
  host.files[std::string(kEventFileName)] = file;
  LineReader reader(host, search);
  reader.Open(kEventFileName);
  std::vector<std::string> lines;
  bool is_too_long = false;
  try {
    while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
  } catch (const Failure& failure) {
    Expect(failure.code() == kIllegalFunctionCall,
           "only a line at the limit stops the reading");
    is_too_long = true;
  }
  reader.Close();
  Expect(is_too_long == expected.is_too_long,
         "a line at the limit stops the reading, and only such a line");
  Expect(lines == expected.lines, "the lines are those the rules give");
  std::string joined;
  for (const std::string& line : lines) {
    ExpectWellFormed(line);
    joined += line;
  }
  Expect(IsInOrderIn(joined, file), "every byte of a line is in the file");
}

void CheckDaySelection(const std::string& file, std::size_t most_per_read,
                       const Reading& expected, const CalendarDate& first,
                       const CalendarDate& second, int reads_of_first) {
  ShortReadHost host(most_per_read);
  host.files[std::string(kEventFileName)] = file;
  int clock_reads = 0;
  host.clock = [&] { return clock_reads++ < reads_of_first ? first : second; };
  const std::string first_key = KeyOf(first);
  const std::string second_key = KeyOf(second);
  try {
    const DayTable table = LoadDayTable(host);
    Expect(!expected.is_too_long, "a line at the limit fails the phase");
    Expect(clock_reads == static_cast<int>(expected.lines.size()),
           "the clock is read once for every line");
    std::vector<std::string> selected;
    for (std::size_t i = 0; i < expected.lines.size(); ++i) {
      const std::string& key =
          static_cast<int>(i) < reads_of_first ? first_key : second_key;
      if (selected.size() < DayTable::kSlots &&
          expected.lines[i].substr(0, 5) == key) {
        selected.push_back(expected.lines[i]);
      }
    }
    Expect(table.count() >= 0 && table.count() <= DayTable::kSlots,
           "the table holds at most 30 records");
    Expect(table.count() == static_cast<int>(selected.size()),
           "the table holds every line of the day up to 30");
    for (int slot = 1; slot <= table.count(); ++slot) {
      const EventRecord& record = table.Record(slot);
      Expect(DayKey(record) == first_key || DayKey(record) == second_key,
             "every record has the key of a date the clock showed");
      Expect(record == selected[static_cast<std::size_t>(slot - 1)],
             "the records are the day's lines in file order");
    }
  } catch (const Failure& failure) {
    Expect(expected.is_too_long && failure.code() == kIllegalFunctionCall,
           "the phase fails only at a line at the limit");
  }
  Expect(host.console ==
             "Initializing Array.\r\nReading WINGLORE.DAT.\r\n"
             "Processing Events.\r\n",
         "the phase writes its three lines");
}

}  // namespace
}  // namespace winglore::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace winglore;
  using namespace winglore::fuzzing;
  if (size < kHeaderSize) return 0;
  const CalendarDate first = DateOf(data[0], data[1]);
  const CalendarDate second = DateOf(data[2], data[3]);
  const int reads_of_first = data[4] == 255 ? INT_MAX : data[4];
  const std::size_t most_per_read = data[5];
  std::string file(data[6] == 0xFF ? kLongLineStart : 0, 'x');
  file.append(reinterpret_cast<const char*>(data) + kHeaderSize,
              size - kHeaderSize);

  const Reading expected = ReadByTheRules(file);
  // The search this build ships, and the portable one the other targets do.
  for (const LineReader::Search search :
       {LineReader::Search::kNative, LineReader::Search::kPortable}) {
    CheckReader(file, most_per_read, search, expected);
  }
  CheckDaySelection(file, most_per_read, expected, first, second,
                    reads_of_first);
  return 0;
}
