#ifndef WINGLORE_EVENTS_EVENT_RECORD_H_
#define WINGLORE_EVENTS_EVENT_RECORD_H_

#include <string>
#include <string_view>

#include "text/text.h"

// One line of the event file, by column: MM-DD in 1-5, the year in 7-10, and
// from 11 either the event text or a "C" that makes the line carry on the
// text of the event before it, from column 12.
namespace winglore {

// Kept whole, exactly as read.
using EventRecord = std::string;

inline std::string_view DayKey(std::string_view record) {
  return Mid(record, 1, 5);
}
inline std::string_view Year(std::string_view record) {
  return Mid(record, 7, 4);
}
inline std::string_view ContinuationMark(std::string_view record) {
  return Mid(record, 11, 1);
}
// Upper case only: a "c" in column 11 is the first letter of an event text.
inline bool IsContinuation(std::string_view record) {
  return ContinuationMark(record) == "C";
}
inline std::string_view EventText(std::string_view record) {
  return Mid(record, 11, 70);
}
inline std::string_view ContinuationText(std::string_view record) {
  return Mid(record, 12, 70);
}

}  // namespace winglore

#endif  // WINGLORE_EVENTS_EVENT_RECORD_H_
