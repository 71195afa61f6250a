#ifndef WINGLORE_CHECK_CHECK_OPTIONS_H_
#define WINGLORE_CHECK_CHECK_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/day_key.h"

namespace winglore {

// What a winglore-check command line asks for.
struct CheckOptions {
  std::optional<std::string>
      file;  // none: WINGLORE.DAT, found as winglore does
  std::optional<MonthDay> preview_day;  // --date MM-DD
  bool shows_year = false;              // --year
  bool shows_help = false;              // --help or -h, before anything else
  bool shows_version = false;           // --version
  // Set when the command line is wrong: what is wrong, in one line.
  std::string usage_error;
};

// [FILE] [--date MM-DD] [--year], or --help, or --version. The value of
// --date may also follow an equals sign; it must be a day of the year, 02-29
// included.
CheckOptions ParseCheckOptions(const std::vector<std::string_view>& arguments);

// The text --help shows, every line ended in LF.
std::string_view CheckUsageText();

}  // namespace winglore

#endif  // WINGLORE_CHECK_CHECK_OPTIONS_H_
