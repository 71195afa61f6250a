#ifndef WINGLORE_EVENTS_DAY_TABLE_H_
#define WINGLORE_EVENTS_DAY_TABLE_H_

#include <array>
#include <string>
#include <string_view>

#include "events/event_record.h"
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

// Reads WINGLORE.DAT from the current directory and keeps the lines whose
// first five characters are today's month and day. The clock is read for
// every line, so lines read after midnight are compared with the new day.
DayTable LoadDayTable(Host& host);

}  // namespace winglore

#endif  // WINGLORE_EVENTS_DAY_TABLE_H_
