#ifndef WINGLORE_EVENTS_EVENT_RECORD_H_
#define WINGLORE_EVENTS_EVENT_RECORD_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "text/text.h"

// One line of the event file, by column: MM-DD in 1-5, the year in 7-10, and
// from 11 either the event text or a "C" that makes the line carry on the
// text of the event before it, from column 12.
namespace winglore {

// Kept whole, exactly as read.
using EventRecord = std::string;

// The columns of each field, counted from 1, and how many each takes.
inline constexpr long kDayKeyColumn = 1;
inline constexpr long kDayKeyLength = 5;
inline constexpr long kYearColumn = 7;
inline constexpr long kYearLength = 4;
inline constexpr long kContinuationMarkColumn = 11;
inline constexpr long kEventTextColumn = 11;
inline constexpr long kContinuationTextColumn = 12;
inline constexpr long kShownTextLength = 70;
// The last column a bulletin shows of each kind of line.
inline constexpr long kLastEventTextColumn =
    kEventTextColumn + kShownTextLength - 1;
inline constexpr long kLastContinuationTextColumn =
    kContinuationTextColumn + kShownTextLength - 1;

inline std::string_view DayKey(std::string_view record) {
  return Mid(record, kDayKeyColumn, kDayKeyLength);
}
inline std::string_view Year(std::string_view record) {
  return Mid(record, kYearColumn, kYearLength);
}
inline std::string_view ContinuationMark(std::string_view record) {
  return Mid(record, kContinuationMarkColumn, 1);
}
// Upper case only: a "c" in column 11 is the first letter of an event text.
inline bool IsContinuation(std::string_view record) {
  return ContinuationMark(record) == "C";
}
inline std::string_view EventText(std::string_view record) {
  return Mid(record, kEventTextColumn, kShownTextLength);
}
inline std::string_view ContinuationText(std::string_view record) {
  return Mid(record, kContinuationTextColumn, kShownTextLength);
}

// The shape of a day key, MM-DD: two digits, "-", two digits, each number
// with a leading zero below 10. Whether the day exists is another question.
inline constexpr std::size_t kDayKeySeparatorAt = 2;
inline bool HasDayKeyShape(std::string_view key) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  return key.size() == static_cast<std::size_t>(kDayKeyLength) &&
         key[kDayKeySeparatorAt] == '-' && is_digit(key[0]) &&
         is_digit(key[1]) && is_digit(key[3]) && is_digit(key[4]);
}

}  // namespace winglore

#endif  // WINGLORE_EVENTS_EVENT_RECORD_H_
