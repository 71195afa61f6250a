#ifndef WINGLORE_CHECK_YEAR_PICTURE_H_
#define WINGLORE_CHECK_YEAR_PICTURE_H_

#include <string>

#include "check/event_file_check.h"

namespace winglore {

// The lines of each day as twelve month rows by 31 day columns, under a
// title and a row of day numbers, then one line of totals: lines read, days
// covered, empty days and the busiest day. Empty days are marked ".", days
// past the 30 lines the program keeps "!"; `in_colour` adds colours that
// make both stand out on a terminal. Every line ends in LF.
std::string RenderYearPicture(const YearTally& tally, long lines_read,
                              bool in_colour);

}  // namespace winglore

#endif  // WINGLORE_CHECK_YEAR_PICTURE_H_
