#include "check/run_check.h"

#include <optional>
#include <string>

#include "bulletin/build_texts.h"
#include "check/check_options.h"
#include "check/day_preview.h"
#include "check/event_file_check.h"
#include "check/wording.h"
#include "check/year_picture.h"
#include "errors/current_failure.h"
#include "errors/messages.h"
#include "events/day_table.h"

namespace winglore {
namespace {

constexpr int kClean = 0;
constexpr int kWarningsOnly = 1;
constexpr int kErrors = 2;

// "no errors", "1 error", "2 errors".
std::string CountedOrNone(long count, std::string_view thing) {
  if (count == 0) return "no " + std::string(thing) + "s";
  return Counted(count, thing);
}

// "FILE:LINE: error: reason", as compilers report, so editors can go there;
// then the totals.
int WriteReport(Host& host, const std::string& label,
                const EventFileReport& report) {
  long errors = 0;
  long warnings = 0;
  long notes = 0;
  for (const Finding& finding : report.findings) {
    std::string_view kind;
    switch (finding.severity) {
      case Severity::kError:
        kind = "error";
        ++errors;
        break;
      case Severity::kWarning:
        kind = "warning";
        ++warnings;
        break;
      case Severity::kNote:
        kind = "note";
        ++notes;
        break;
    }
    host.WriteConsole(label + ":" + std::to_string(finding.line) + ": " +
                      std::string(kind) + ": " + finding.reason + "\n");
  }
  std::string totals = label + ": " + Counted(report.lines_read, "line") +
                       ", " + CountedOrNone(errors, "error") + ", " +
                       CountedOrNone(warnings, "warning");
  if (notes > 0) totals += " (" + Counted(notes, "note") + ")";
  host.WriteConsole(totals + "\n");
  if (errors > 0) return kErrors;
  return warnings > 0 ? kWarningsOnly : kClean;
}

// The day's records as the program selects them, through its own reader and
// selection, with the clock at that day.
DayTable SelectPreviewDay(Host& host, const EventFileSource& source,
                          MonthDay day) {
  LineReader reader(host);
  source.OpenLines(reader);
  FixedDayClock clock(day);
  DayTable table = SelectDay(reader, clock);
  reader.Close();
  return table;
}

int CheckAndShow(Host& host, const CheckOptions& options,
                 const EventFileSource& source) {
  const EventFileReport report = CheckEventFile(host, source);
  const int status = WriteReport(host, source.Label(), report);
  if (options.shows_year) {
    host.WriteConsole("\n");
    host.WriteConsole(RenderYearPicture(report.tally, report.lines_read,
                                        host.ConsoleIsScreen()));
  }
  if (options.preview_day) {
    host.WriteConsole("\n");
    if (!report.is_complete) {
      host.WriteConsole(
          "No bulletins: winglore stops on every day at the line "
          "reported above.\n");
    } else {
      const DayTable table =
          SelectPreviewDay(host, source, *options.preview_day);
      host.WriteConsole(RenderDayPreview(table, {kCreditText, kBoardName},
                                         *options.preview_day));
    }
  }
  return status;
}

}  // namespace

int RunCheck(Host& host, const std::vector<std::string_view>& arguments) {
  const CheckOptions options = ParseCheckOptions(arguments);
  if (options.shows_help) {
    host.WriteConsole(CheckUsageText());
    return kClean;
  }
  if (!options.usage_error.empty()) {
    host.WriteConsole("winglore-check: " + options.usage_error +
                      "\nTry 'winglore-check --help'.\n");
    return kErrors;
  }
  if (options.shows_version) {
    host.WriteConsole("winglore-check " + std::string(kPackageVersion) + "\n");
    return kClean;
  }
  const EventFileSource source =
      options.file ? EventFileSource(*options.file) : EventFileSource();
  try {
    return CheckAndShow(host, options, source);
  } catch (...) {
    // Worded as the program words the same failure.
    const ErrorCode code = CurrentFailure().code();
    const std::optional<std::string_view> message = ErrorMessageTable(code);
    host.WriteConsole(
        "winglore-check: cannot read " + source.Label() + ": " +
        (message ? std::string(*message) : "error " + std::to_string(code)) +
        "\n");
    return kErrors;
  }
}

}  // namespace winglore
