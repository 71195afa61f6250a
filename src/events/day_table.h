#ifndef WINGLORE_EVENTS_DAY_TABLE_H_
#define WINGLORE_EVENTS_DAY_TABLE_H_

#include <array>
#include <string>
#include <string_view>

#include "events/event_record.h"
#include "events/line_reader.h"
#include "host/host.h"

namespace winglore {

// Today's records in file order, at most 30 of them.
class DayTable {
 public:
  static constexpr int kSlots = 30;

  int count() const { return count_; }
  // Slots count from 1.
  const EventRecord& Record(int slot) const { return slots_.at(slot - 1); }
  // A record past the 30th is dropped; the 30 kept stay as they were.
  void Add(std::string_view record);

 private:
  std::array<EventRecord, kSlots> slots_;
  int count_ = 0;
};

// "MM-DD-YYYY".
std::string DateText(const CalendarDate& date);

// The event file, looked up in the current directory.
inline constexpr std::string_view kEventFileName = "WINGLORE.DAT";

// Reads every line left in `reader` and keeps those whose first five
// characters are today's month and day. The clock is read for every line, so
// lines read after midnight are compared with the new day.
DayTable SelectDay(LineReader& reader, Clock& clock);

// The phase: its progress lines around opening the event file, the day's
// selection, and the close.
DayTable LoadDayTable(Host& host);

}  // namespace winglore

#endif  // WINGLORE_EVENTS_DAY_TABLE_H_
