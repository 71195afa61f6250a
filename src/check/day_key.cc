#include "check/day_key.h"

#include <array>

#include "events/day_table.h"
#include "events/event_record.h"
#include "text/text.h"

namespace winglore {

int DaysInMonth(int month) {
  constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30,
                                         31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kDays[static_cast<std::size_t>(month - 1)];
}

bool IsDayOfYear(int month, int day) {
  return day >= 1 && day <= DaysInMonth(month);
}

std::optional<MonthDay> ParseDayKey(std::string_view text) {
  if (!HasDayKeyShape(text)) return std::nullopt;
  const MonthDay day{(text[0] - '0') * 10 + (text[1] - '0'),
                     (text[3] - '0') * 10 + (text[4] - '0')};
  if (!IsDayOfYear(day.month, day.day)) return std::nullopt;
  return day;
}

std::string DayKeyText(MonthDay day) {
  // Formed as the program forms today's key; the year plays no part in it.
  return std::string(
      Mid(DateText({2000, day.month, day.day}), kDayKeyColumn, kDayKeyLength));
}

}  // namespace winglore
