#include "check/year_picture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "check/day_key.h"
#include "check/wording.h"
#include "events/day_table.h"

namespace winglore {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr std::string_view kEmptyColour = "\x1b[1;33m";
constexpr std::string_view kOverfullColour = "\x1b[1;31m";
constexpr std::string_view kReset = "\x1b[0m";
// A cell's count shows in two places; more lines than that show as the most.
constexpr int kLargestShownCount = 99;

// Three columns: a blank or the "!" mark, and the count in two.
std::string Cell(int lines, bool in_colour) {
  char text[8];
  if (lines == 0) {
    std::snprintf(text, sizeof text, "  .");
  } else {
    std::snprintf(text, sizeof text, "%c%2d",
                  lines > DayTable::kSlots ? '!' : ' ',
                  std::min(lines, kLargestShownCount));
  }
  if (!in_colour || (lines > 0 && lines <= DayTable::kSlots)) return text;
  return std::string(lines == 0 ? kEmptyColour : kOverfullColour) + text +
         std::string(kReset);
}

}  // namespace

std::string RenderYearPicture(const YearTally& tally, long lines_read,
                              bool in_colour) {
  std::string picture = "Lines per day (. none, ! more than " +
                        std::to_string(DayTable::kSlots) + "):\n   ";
  for (int day = 1; day <= 31; ++day) {
    char number[8];
    std::snprintf(number, sizeof number, "%3d", day);
    picture += number;
  }
  picture += '\n';
  int days_covered = 0;
  int empty_days = 0;
  MonthDay busiest_day;
  int busiest_lines = 0;
  for (int month = 1; month <= 12; ++month) {
    picture += kMonthNames[static_cast<std::size_t>(month - 1)];
    for (int day = 1; day <= DaysInMonth(month); ++day) {
      const int lines = tally.Lines({month, day});
      picture += Cell(lines, in_colour);
      if (lines == 0) {
        ++empty_days;
      } else {
        ++days_covered;
      }
      if (lines > busiest_lines) {
        busiest_lines = lines;
        busiest_day = {month, day};
      }
    }
    picture += '\n';
  }
  picture += Counted(lines_read, "line") + " read, " +
             Counted(days_covered, "day") + " covered, " +
             Counted(empty_days, "empty day") + ", busiest day ";
  picture += busiest_lines == 0 ? "none"
                                : DayKeyText(busiest_day) + " with " +
                                      Counted(busiest_lines, "line");
  return picture + "\n";
}

}  // namespace winglore
