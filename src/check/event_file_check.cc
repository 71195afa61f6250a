#include "check/event_file_check.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "check/wording.h"
#include "errors/error_code.h"
#include "errors/failure.h"
#include "errors/messages.h"
#include "events/day_table.h"
#include "events/event_record.h"
#include "text/text.h"

namespace winglore {
namespace {

constexpr char kEndOfFileMark = '\x1A';
constexpr char kEscape = '\x1b';
// The part of a record the bulletins show, by column.
constexpr std::size_t kFirstShownEventColumn = 7;
constexpr std::size_t kLastShownEventColumn = 80;
constexpr std::size_t kFirstShownContinuationColumn = 12;
constexpr std::size_t kLastShownContinuationColumn = 81;
// How much of a cut-off text a report quotes.
constexpr std::size_t kQuotedCutLength = 24;

constexpr std::string_view kNeverShown = ": winglore never shows this line";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

// A day written another way at the start of a line: one or two digits, a
// separator, one or two digits (7-4, 07/04, 7.4).
std::optional<MonthDay> DayWrittenLoosely(std::string_view line) {
  std::size_t at = 0;
  const auto number = [&line, &at]() -> std::optional<int> {
    int value = 0;
    std::size_t digits = 0;
    while (at < line.size() && IsDigit(line[at]) && digits < 3) {
      value = value * 10 + (line[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || digits > 2) return std::nullopt;
    return value;
  };
  const std::optional<int> month = number();
  if (!month || at == line.size()) return std::nullopt;
  const char separator = line[at++];
  if (separator != '-' && separator != '/' && separator != '.') {
    return std::nullopt;
  }
  const std::optional<int> day = number();
  if (!day || !IsDayOfYear(*month, *day)) return std::nullopt;
  return MonthDay{*month, *day};
}

// Why the line's first five columns can match no day, or none when they are
// a day's key.
std::optional<std::string> WhyKeyNeverMatches(std::string_view line,
                                              bool is_first_line) {
  const std::string_view key = DayKey(line);
  if (ParseDayKey(key)) return std::nullopt;
  if (is_first_line && line.starts_with("\xEF\xBB\xBF")) {
    return Join({"a UTF-8 byte-order mark (EF BB BF) stands before the day",
                 kNeverShown, "; save the file without one"});
  }
  if (is_first_line &&
      (line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF"))) {
    return Join({"the file is UTF-16 (it starts with a byte-order mark)",
                 kNeverShown, "; save it as plain 8-bit text"});
  }
  if (line.front() == ' ') {
    return Join({"the line starts with a blank, but the day must stand in ",
                 "columns 1-5", kNeverShown});
  }
  if (key.size() == 5 && key[2] == '-' && IsDigit(key[0]) && IsDigit(key[1]) &&
      IsDigit(key[3]) && IsDigit(key[4])) {
    return Join({key, " is no day of the year", kNeverShown});
  }
  if (const std::optional<MonthDay> day = DayWrittenLoosely(line)) {
    return Join({Quoted(key), " in columns 1-5 is not MM-DD (write ",
                 DayKeyText(*day), ")", kNeverShown});
  }
  return Join({Quoted(key), " in columns 1-5 is no day in the form MM-DD",
               kNeverShown});
}

// The length of the UTF-8 sequence of two to four bytes that starts at
// `at`, or 0 when none does.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  if (byte >= 0xC2 && byte <= 0xDF) length = 2;
  if (byte >= 0xE0 && byte <= 0xEF) length = 3;
  if (byte >= 0xF0 && byte <= 0xF4) length = 4;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if (next < 0x80 || next > 0xBF) return 0;
  }
  return length;
}

// How many lines an editor shows where the program reads one, because LFs
// that follow no CR are text to it.
long EditorLinesIn(std::string_view line) {
  const auto lfs = std::count(line.begin(), line.end(), '\n');
  return static_cast<long>(lfs) + (line.ends_with('\n') ? 0 : 1);
}

std::string ConvertCommand(const std::string& label) {
  return Join({"sed -i 's/\\r*$/\\r/' ", ShellWord(label)});
}

// Follows the event file line by line as the program reads it.
class LineChecker {
 public:
  // `label` names the file in the command that converts its line ends.
  explicit LineChecker(std::string label) : label_(std::move(label)) {}

  // The next line, exactly as the program's LineReader gives it.
  void Check(std::string_view line);
  // The reader met a line too long for the program, which stops there.
  void StopAtOverlongLine();
  // The file goes on past the 0x1A that ends it for the program:
  // `bytes_after` of them, the first in line `line`.
  void NoteBytesAfterEndMark(long line, long bytes_after);
  // Gives the findings in line order.
  std::vector<Finding> Finish();

  const YearTally& tally() const { return tally_; }
  long lines_read() const { return lines_read_; }
  bool is_stopped() const { return is_stopped_; }

 private:
  void Add(Severity severity, std::string reason, long line = 0);
  void CheckShownText(std::string_view line, bool is_continuation);

  std::string label_;
  std::vector<Finding> findings_;
  YearTally tally_;
  std::array<long, kDaySlots> thirtieth_line_{};
  std::array<bool, kDaySlots> has_event_{};
  long lines_read_ = 0;
  // Lines holding LFs that follow no CR, with the editor lines each stands
  // for.
  std::vector<std::pair<long, long>> lines_with_lf_;
  bool is_stopped_ = false;
};

void LineChecker::Add(Severity severity, std::string reason, long line) {
  findings_.push_back(
      {line == 0 ? lines_read_ : line, severity, std::move(reason)});
}

void LineChecker::Check(std::string_view line) {
  ++lines_read_;
  const bool has_lf = line.find('\n') != std::string_view::npos;
  if (has_lf) lines_with_lf_.push_back({lines_read_, EditorLinesIn(line)});
  if (IsBlankLine(line)) return;
  if (const auto reason = WhyKeyNeverMatches(line, lines_read_ == 1)) {
    // A file read as one line has but one fault worth fixing first.
    if (!has_lf) Add(Severity::kError, *reason);
    return;
  }
  const MonthDay day = *ParseDayKey(DayKey(line));
  const std::size_t slot = DaySlot(day);
  tally_.Add(day);
  const int lines_of_day = tally_.Lines(day);
  if (lines_of_day == DayTable::kSlots) thirtieth_line_[slot] = lines_read_;
  if (lines_of_day > DayTable::kSlots) {
    Add(Severity::kError,
        Join({"the ", Ordinal(lines_of_day), " line of ", DayKeyText(day),
              ": winglore keeps the first ", std::to_string(DayTable::kSlots),
              " (up to line ", std::to_string(thirtieth_line_[slot]),
              ") and never shows this one"}));
    return;
  }
  if (has_lf) return;
  if (day == MonthDay{2, 29}) {
    // An event of 29 February has no other day to be shown on: nothing to
    // mend, so it leaves the exit status alone.
    Add(Severity::kNote, "02-29 is shown only in leap years");
  }
  const bool is_continuation = IsContinuation(line);
  if (is_continuation && !has_event_[slot]) {
    Add(Severity::kWarning,
        Join({"a continuation line (C in column 11) with no event line of ",
              DayKeyText(day),
              " before it: it shows indented, without a year"}));
  }
  if (!is_continuation) has_event_[slot] = true;
  if (ContinuationMark(line) == "c") {
    Add(Severity::kWarning,
        "a lower-case c in column 11 makes an event line, not a "
        "continuation: columns 7-10 show as its year");
  }
  CheckShownText(line, is_continuation);
}

void LineChecker::CheckShownText(std::string_view line, bool is_continuation) {
  const std::size_t first =
      is_continuation ? kFirstShownContinuationColumn : kFirstShownEventColumn;
  const std::size_t last =
      is_continuation ? kLastShownContinuationColumn : kLastShownEventColumn;
  bool has_tab = false;
  bool has_escape = false;
  bool has_control = false;
  bool has_utf8 = false;
  const std::size_t end = std::min(last, line.size());
  for (std::size_t column = first; column <= end; ++column) {
    const char c = line[column - 1];
    const auto byte = static_cast<unsigned char>(c);
    const std::string at = " in column " + std::to_string(column);
    if (c == '\t') {
      if (!std::exchange(has_tab, true)) {
        Add(Severity::kWarning,
            Join({"a tab", at,
                  ": a caller's terminal moves on to its own next tab stop"}));
      }
    } else if (c == kEscape) {
      if (!std::exchange(has_escape, true)) {
        Add(Severity::kWarning,
            Join({"an ESC byte", at,
                  ": a caller's terminal takes what follows as a control "
                  "sequence"}));
      }
    } else if (byte < 0x20 || byte == 0x7F) {
      if (!std::exchange(has_control, true)) {
        Add(Severity::kWarning,
            Join({"the control byte 0x", HexByte(byte), at,
                  ": a caller's terminal acts on it instead of showing it"}));
      }
    } else if (const std::size_t length =
                   Utf8SequenceLength(line, column - 1)) {
      if (!std::exchange(has_utf8, true)) {
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i) {
          if (i > 0) bytes += ' ';
          bytes += HexByte(static_cast<unsigned char>(line[column - 1 + i]));
        }
        Add(Severity::kWarning,
            Join({"the UTF-8 sequence ", bytes, at,
                  ": a caller's terminal shows it as ", std::to_string(length),
                  " other characters"}));
      }
      column += length - 1;
    }
  }
  if (line.size() > last) {
    const std::string_view cut = line.substr(last);
    if (!IsBlankLine(cut)) {
      const bool is_long = cut.size() > kQuotedCutLength;
      Add(Severity::kWarning,
          Join({"text past column ", std::to_string(last),
                " is never shown: ", Quoted(cut.substr(0, kQuotedCutLength)),
                is_long ? "..." : ""}));
    }
  }
}

void LineChecker::StopAtOverlongLine() {
  is_stopped_ = true;
  Add(Severity::kError,
      Join({"the line is 32,767 characters or more: winglore stops every run "
            "here with ",
            ErrorMessageTable(kIllegalFunctionCall).value_or(""),
            "; the lines after it were not checked"}),
      lines_read_ + 1);
}

void LineChecker::NoteBytesAfterEndMark(long line, long bytes_after) {
  Add(Severity::kWarning,
      Join({"the Ctrl-Z (0x1A) in this line ends the file for winglore: ",
            Counted(bytes_after, "byte"), " after it ",
            bytes_after == 1 ? "is" : "are", " never read"}),
      std::max(line, 1L));
}

std::vector<Finding> LineChecker::Finish() {
  // Told apart only now: whether the LFs stand in the file's one line. Each
  // goes first among the findings of its line, as the fault to mend first.
  const std::string convert = ConvertCommand(label_);
  std::vector<Finding> line_end_findings;
  for (const auto& [line, editor_lines] : lines_with_lf_) {
    line_end_findings.push_back(
        {line, Severity::kError,
         lines_read_ == 1
             ? Join({"LF-only line ends: winglore reads the whole file as "
                     "one line; convert it with: ",
                     convert})
             : Join({"mixed line ends, LF-only from here: winglore reads ",
                     std::to_string(editor_lines),
                     " lines here as one; convert the file with: ", convert})});
  }
  findings_.insert(findings_.begin(), line_end_findings.begin(),
                   line_end_findings.end());
  std::stable_sort(
      findings_.begin(), findings_.end(),
      [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return findings_;
}

// Reads the file's bytes past the 0x1A that ends it for the program, and
// tells the checker when anything but more 0x1A and NUL padding stands there.
void NoteWhatFollowsTheEndMark(Host& host, const EventFileSource& source,
                               LineChecker& checker) {
  const FileId file = source.OpenBytes(host);
  std::vector<char> block(std::size_t{64} * 1024);
  bool is_past_mark = false;
  bool mark_starts_a_line = true;
  bool has_text_after = false;
  long bytes_after = 0;
  char last = 0;
  char before_last = 0;
  while (const std::size_t got = host.Read(file, block.data(), block.size())) {
    for (std::size_t i = 0; i < got; ++i) {
      const char byte = block[i];
      if (is_past_mark) {
        ++bytes_after;
        if (byte != kEndOfFileMark && byte != '\0') has_text_after = true;
      } else if (byte == kEndOfFileMark) {
        is_past_mark = true;
        mark_starts_a_line =
            last == 0 || last == '\r' || (last == '\n' && before_last == '\r');
      } else if (byte != '\0') {
        before_last = last;
        last = byte;
      }
    }
  }
  host.Close(file);
  if (!has_text_after) return;
  const long lines = checker.lines_read();
  checker.NoteBytesAfterEndMark(mark_starts_a_line ? lines + 1 : lines,
                                bytes_after);
}

}  // namespace

std::string EventFileSource::Label() const {
  return path_ ? *path_ : std::string(kEventFileName);
}

void EventFileSource::OpenLines(LineReader& reader) const {
  if (path_) {
    reader.OpenPath(*path_);
  } else {
    reader.Open(kEventFileName);
  }
}

FileId EventFileSource::OpenBytes(Host& host) const {
  return path_ ? host.OpenPathForReading(*path_)
               : host.OpenForReading(kEventFileName);
}

EventFileReport CheckEventFile(Host& host, const EventFileSource& source) {
  LineChecker checker(source.Label());
  LineReader reader(host);
  source.OpenLines(reader);
  try {
    while (!reader.AtEnd()) checker.Check(reader.ReadLine());
  } catch (const Failure& failure) {
    // The program's own limit on a line; every other failure is the file's.
    if (failure.code() != kIllegalFunctionCall) throw;
    checker.StopAtOverlongLine();
  }
  reader.Close();
  if (!checker.is_stopped()) NoteWhatFollowsTheEndMark(host, source, checker);
  EventFileReport report;
  report.findings = checker.Finish();
  report.tally = checker.tally();
  report.lines_read = checker.lines_read();
  report.is_complete = !checker.is_stopped();
  return report;
}

}  // namespace winglore
