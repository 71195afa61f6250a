#include "events/day_table.h"

#include <cstdio>

#include "events/event_record.h"
#include "events/line_reader.h"

namespace winglore {

void DayTable::Add(std::string_view record) {
  if (count_ == kSlots) return;
  slots_[static_cast<std::size_t>(count_)] = record;
  ++count_;
}

std::string DateText(const CalendarDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day,
                date.year);
  return text;
}

DayTable LoadDayTable(Host& host) {
  DayTable table;
  WriteConsoleLine(host, "Initializing Array.");
  WriteConsoleLine(host, "Reading WINGLORE.DAT.");
  LineReader reader(host);
  reader.Open("WINGLORE.DAT");
  WriteConsoleLine(host, "Processing Events.");
  CalendarDate keyed_date;
  std::string today_key;
  while (!reader.AtEnd()) {
    const std::string& line = reader.ReadLine();
    const CalendarDate today = host.Today();
    if (today_key.empty() || !(today == keyed_date)) {
      keyed_date = today;
      today_key = Mid(DateText(today), 1, 5);
    }
    if (DayKey(line) == today_key) table.Add(line);
  }
  reader.Close();
  return table;
}

}  // namespace winglore
