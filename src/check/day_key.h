#ifndef WINGLORE_CHECK_DAY_KEY_H_
#define WINGLORE_CHECK_DAY_KEY_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace winglore {

// A day of the year, in whatever year: 02-29 is one.
struct MonthDay {
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  friend bool operator==(const MonthDay&, const MonthDay&) = default;
};

// A place for each day in tables by day: months of 31 days each.
inline constexpr std::size_t kDaySlots = 12 * 31;
inline std::size_t DaySlot(MonthDay day) {
  return static_cast<std::size_t>((day.month - 1) * 31 + (day.day - 1));
}

// The days of a month in a leap year.
int DaysInMonth(int month);

bool IsDayOfYear(int month, int day);

// The day that an event line's first five columns name, exactly "MM-DD" with
// leading zeros; none for any other text or for a day no year has.
std::optional<MonthDay> ParseDayKey(std::string_view text);

// "07-04".
std::string DayKeyText(MonthDay day);

}  // namespace winglore

#endif  // WINGLORE_CHECK_DAY_KEY_H_
