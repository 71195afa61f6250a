#include "check/check_options.h"

#include <utility>

namespace winglore {
namespace {

constexpr std::string_view kDateOption = "--date";

bool LooksLikeDayKey(std::string_view text) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  return text.size() == 5 && text[2] == '-' && is_digit(text[0]) &&
         is_digit(text[1]) && is_digit(text[3]) && is_digit(text[4]);
}

// Why a --date value names no day, or the empty text when it names one.
std::string CheckPreviewDay(std::string_view value,
                            std::optional<MonthDay>& day) {
  day = ParseDayKey(value);
  if (day) return "";
  const std::string shown = "--date " + std::string(value);
  if (LooksLikeDayKey(value)) {
    return shown + ": no such day (months 01-12, and days the month has; " +
           "02-29 is allowed)";
  }
  return shown + ": write the day as MM-DD, such as 07-04";
}

}  // namespace

CheckOptions ParseCheckOptions(const std::vector<std::string_view>& arguments) {
  CheckOptions options;
  const auto fail = [&options](std::string error) {
    if (options.usage_error.empty()) options.usage_error = std::move(error);
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.shows_help = true;
    } else if (argument == "--version") {
      options.shows_version = true;
    } else if (argument == "--year") {
      options.shows_year = true;
    } else if (argument == kDateOption ||
               argument.starts_with(std::string(kDateOption) + "=")) {
      std::string_view value;
      if (argument != kDateOption) {
        value = argument.substr(kDateOption.size() + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        fail("--date needs a day, MM-DD");
        continue;
      }
      std::string error = CheckPreviewDay(value, options.preview_day);
      if (!error.empty()) fail(std::move(error));
    } else if (argument.size() > 1 && argument.front() == '-') {
      fail("unknown option " + std::string(argument));
    } else if (options.file) {
      fail("one event file at a time: " + *options.file + " and " +
           std::string(argument));
    } else {
      options.file = std::string(argument);
    }
  }
  return options;
}

std::string_view CheckUsageText() {
  return "Usage: winglore-check [FILE] [--date MM-DD] [--year]\n"
         "Checks a winglore event file, by default WINGLORE.DAT in the "
         "current\n"
         "directory, for lines that winglore will never show, cut short, or "
         "show\n"
         "other than meant: one report line each, with its line number.\n"
         "\n"
         "  --date MM-DD  show the bulletins winglore would write on that "
         "day\n"
         "  --year        show how many lines each day of the year has\n"
         "  --help        show this text\n"
         "  --version     show the version\n"
         "\n"
         "Exit status: 0 no problem, 1 warnings only, 2 errors, or a file "
         "that\n"
         "cannot be read, or a command line that is wrong.\n";
}

}  // namespace winglore
