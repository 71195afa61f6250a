#include "events/day_table.h"

#include <cstdio>

#include "events/event_record.h"
#include "text/text.h"

namespace winglore {
namespace {

// DayKey(line) == key, without a library call for five bytes: this runs for
// every line of the file.
bool HasDayKey(std::string_view line, std::string_view key) {
  if (line.size() < key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (line[i] != key[i]) return false;
  }
  return true;
}

}  // namespace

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

DayTable SelectDay(LineReader& reader, Clock& clock) {
  DayTable table;
  CalendarDate keyed_date;
  std::string today_key;
  while (!reader.AtEnd()) {
    const std::string_view line = reader.ReadLine();
    const CalendarDate today = clock.Today();
    if (today_key.empty() || !(today == keyed_date)) {
      keyed_date = today;
      today_key = Mid(DateText(today), 1, 5);
    }
    if (HasDayKey(line, today_key)) table.Add(line);
  }
  return table;
}

DayTable LoadDayTable(Host& host) {
  WriteConsoleLine(host, "Initializing Array.");
  WriteConsoleLine(host, Join({"Reading ", kEventFileName, "."}));
  LineReader reader(host);
  reader.Open(kEventFileName);
  WriteConsoleLine(host, "Processing Events.");
  DayTable table = SelectDay(reader, host);
  reader.Close();
  return table;
}

}  // namespace winglore
