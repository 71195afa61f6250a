// The event file's checker as a sysop runs it: the built winglore-check in a
// directory of its own, its report and exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_runner.h"

namespace winglore::test {
namespace {

const std::string kCheckBinary = WINGLORE_CHECK_BINARY;

constexpr int kClean = 0;
constexpr int kWarningsOnly = 1;
constexpr int kErrors = 2;

RunResult RunCheck(const Sandbox& sandbox,
                   const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = Preloaded(kCheckBinary);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  RunOptions options;
  options.directory = sandbox.path();
  return RunCommand(argv, options);
}

// The report without its last line, the totals.
std::string FindingLines(const std::string& output) {
  const std::size_t last_line = output.rfind('\n', output.size() - 2);
  return last_line == std::string::npos ? "" : output.substr(0, last_line + 1);
}

std::string DayLines(const std::string& key, int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    lines += key + " " + std::to_string(1900 + i) + " Event of the day.\r\n";
  }
  return lines;
}

constexpr char kGoodLines[] =
    "07-04 1910 First event of the day.\r\n"
    "07-04     CIts second line.\r\n";

TEST(CheckReport, NamesEachLineTheProgramGetsWrongWithItsStatus) {
  struct Case {
    const char* what;
    std::string file;
    std::string findings;  // every line but the totals
    int status;
  };
  const std::string kNever = ": winglore never shows this line\n";
  const std::string kConvert = "sed -i 's/\\r*$/\\r/' WINGLORE.DAT\n";
  // Fill an event text from column 11, a continuation text from 12, to its
  // last column shown.
  const std::string kEventFill(69, 'x');
  const std::string kContinuationFill(70, 'x');
  const Case cases[] = {
      {"a clean file", kGoodLines, "", kClean},
      {"blank lines", "\r\n   \r\n" + std::string(kGoodLines), "", kClean},
      {"LF-only line ends", "07-04 1910 A.\n07-05 1911 B.\n",
       "WINGLORE.DAT:1: error: LF-only line ends: winglore reads the whole "
       "file as one line; convert it with: " +
           kConvert,
       kErrors},
      {"mixed line ends",
       "07-04 1910 A.\r\n07-05 1911 B.\n07-06 1912 C.\n07-07 1913 D.\r\n",
       "WINGLORE.DAT:2: error: mixed line ends, LF-only from here: winglore "
       "reads 3 lines here as one; convert the file with: " +
           kConvert,
       kErrors},
      {"a day without leading zeros", "7-4 1910 A.\r\n",
       "WINGLORE.DAT:1: error: \"7-4 1\" in columns 1-5 is not MM-DD (write "
       "07-04)" +
           kNever,
       kErrors},
      {"a day with a slash", std::string(kGoodLines) + "07/04 1912 A.\r\n",
       "WINGLORE.DAT:3: error: \"07/04\" in columns 1-5 is not MM-DD (write "
       "07-04)" +
           kNever,
       kErrors},
      {"a leading blank", " 07-04 1910 A.\r\n",
       "WINGLORE.DAT:1: error: the line starts with a blank, but the day must "
       "stand in columns 1-5" +
           kNever,
       kErrors},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "07-04 1910 A.\r\n",
       "WINGLORE.DAT:1: error: a UTF-8 byte-order mark (EF BB BF) stands "
       "before the day: winglore never shows this line; save the file "
       "without one\n",
       kErrors},
      {"a day February lacks", "02-30 1910 A.\r\n",
       "WINGLORE.DAT:1: error: 02-30 is no day of the year" + kNever, kErrors},
      {"a thirteenth month", "13-01 1910 A.\r\n",
       "WINGLORE.DAT:1: error: 13-01 is no day of the year" + kNever, kErrors},
      {"no day at all", "Aviation events\r\n",
       "WINGLORE.DAT:1: error: \"Aviat\" in columns 1-5 is no day in the form "
       "MM-DD" +
           kNever,
       kErrors},
      {"29 February", "02-29 1912 A.\r\n",
       "WINGLORE.DAT:1: note: 02-29 is shown only in leap years\n", kClean},
      {"a 31st and 32nd line of a day",
       DayLines("07-04", 32) + DayLines("07-05", 1),
       "WINGLORE.DAT:31: error: the 31st line of 07-04: winglore keeps the "
       "first 30 (up to line 30) and never shows this one\n"
       "WINGLORE.DAT:32: error: the 32nd line of 07-04: winglore keeps the "
       "first 30 (up to line 30) and never shows this one\n",
       kErrors},
      {"a continuation with no event before it",
       "07-04     CAlone.\r\n" + std::string(kGoodLines),
       "WINGLORE.DAT:1: warning: a continuation line (C in column 11) with no "
       "event line of 07-04 before it: it shows indented, without a year\n",
       kWarningsOnly},
      {"a lower-case c in column 11",
       std::string(kGoodLines) + "07-04     cits third line.\r\n",
       "WINGLORE.DAT:3: warning: a lower-case c in column 11 makes an event "
       "line, not a continuation: columns 7-10 show as its year\n",
       kWarningsOnly},
      {"an event text past column 80",
       "07-04 1910 " + kEventFill + "Lost at the end.\r\n",
       "WINGLORE.DAT:1: warning: text past column 80 is never shown: \"Lost "
       "at the end.\"\n",
       kWarningsOnly},
      {"a continuation text past column 81",
       std::string(kGoodLines) + "07-04     C" + kContinuationFill + "!\r\n",
       "WINGLORE.DAT:3: warning: text past column 81 is never shown: \"!\"\n",
       kWarningsOnly},
      {"only blanks past column 80", "07-04 1910 " + kEventFill + "      \r\n",
       "", kClean},
      {"a line too long for the program",
       "07-04 1910 " + std::string(32756, 'x') + "\r\n07-04 1911 B\r\n",
       "WINGLORE.DAT:1: error: the line is 32,767 characters or more: "
       "winglore stops every run here with ILLEGAL FUNCTION CALL ERROR!; the "
       "lines after it were not checked\n",
       kErrors},
      {"the longest line the program takes",
       "07-04 1910 " + std::string(32755, ' ') + "\r\n", "", kClean},
      {"text after the Ctrl-Z", std::string(kGoodLines) + "\x1A" + "old\r\n",
       "WINGLORE.DAT:3: warning: the Ctrl-Z (0x1A) in this line ends the "
       "file for winglore: 5 bytes after it are never read\n",
       kWarningsOnly},
      {"a Ctrl-Z inside a line", "07-04 1910 A.\x1A" + std::string("B"),
       "WINGLORE.DAT:1: warning: the Ctrl-Z (0x1A) in this line ends the "
       "file for winglore: 1 byte after it is never read\n",
       kWarningsOnly},
      {"Ctrl-Z padding", std::string(kGoodLines) + "\x1A\x1A\x1A", "", kClean},
      {"UTF-8", "07-04 1910 Caf\xC3\xA9 society.\r\n",
       "WINGLORE.DAT:1: warning: the UTF-8 sequence C3 A9 in column 15: a "
       "caller's terminal shows it as 2 other characters\n",
       kWarningsOnly},
      {"CP437 bytes", "07-04 1910 Caf\x82 society.\r\n", "", kClean},
      {"a tab", "07-04 1910\tA.\r\n",
       "WINGLORE.DAT:1: warning: a tab in column 11: a caller's terminal "
       "moves on to its own next tab stop\n",
       kWarningsOnly},
      {"an escape sequence", "07-04 1910 \x1B[5mA.\r\n",
       "WINGLORE.DAT:1: warning: an ESC byte in column 12: a caller's "
       "terminal takes what follows as a control sequence\n",
       kWarningsOnly},
      {"a bell", "07-04 1910 A\x07.\r\n",
       "WINGLORE.DAT:1: warning: the control byte 0x07 in column 13: a "
       "caller's terminal acts on it instead of showing it\n",
       kWarningsOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    sandbox.WriteFile("WINGLORE.DAT", c.file);

    const RunResult run = RunCheck(sandbox, {});

    EXPECT_EQ(c.findings, FindingLines(run.output));
    EXPECT_EQ(c.status, run.exit_status);
  }
}

TEST(CheckReport, EndsWithTheTotals) {
  Sandbox sandbox;
  sandbox.WriteFile("events.dat", "02-29 1912 A.\r\n7-4 1910 B.\r\n" +
                                      std::string(kGoodLines) +
                                      "07-04     cits third line.\r\n");

  const RunResult run = RunCheck(sandbox, {"events.dat"});

  EXPECT_TRUE(run.output.ends_with(
      "\nevents.dat: 5 lines, 1 error, 1 warning (1 note)\n"))
      << run.output;
  sandbox.WriteFile("events.dat", kGoodLines);
  EXPECT_EQ("events.dat: 2 lines, no errors, no warnings\n",
            RunCheck(sandbox, {"events.dat"}).output);
}

// Without a file named, the checker reads the file the program would read;
// a file named is taken as it stands, whatever its name.
TEST(CheckReport, ReadsTheFileTheProgramWouldRead) {
  Sandbox sandbox;
  sandbox.WriteFile("winglore.dat", kGoodLines);
  sandbox.WriteFile("drafts/aviation-events-2027.txt", "7-4 1910 A.\r\n");

  const RunResult found = RunCheck(sandbox, {});
  const RunResult named =
      RunCheck(sandbox, {sandbox.path() + "/drafts/aviation-events-2027.txt"});

  EXPECT_EQ("WINGLORE.DAT: 2 lines, no errors, no warnings\n", found.output);
  EXPECT_EQ(kErrors, named.exit_status);
  EXPECT_NE(std::string::npos, named.output.find("/drafts/aviation-events-2027"
                                                 ".txt:1: error: \"7-4 1\""))
      << named.output;
}

TEST(CheckReport, TellsAFileItCannotReadAsTheProgramWould) {
  Sandbox sandbox;
  sandbox.MakeDirectory("folder");

  const RunResult missing = RunCheck(sandbox, {});
  const RunResult directory = RunCheck(sandbox, {"folder"});

  EXPECT_EQ("winglore-check: cannot read WINGLORE.DAT: FILE NOT FOUND ERROR!\n",
            missing.output);
  EXPECT_EQ(kErrors, missing.exit_status);
  EXPECT_EQ("winglore-check: cannot read folder: PATH/FILE ACCESS ERROR!\n",
            directory.output);
  EXPECT_EQ(kErrors, directory.exit_status);
}

TEST(CheckOptions, RefusesAWrongCommandLineWithStatusTwo) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"--date", "02-30"},
       "--date 02-30: no such day (months 01-12, and days the month has; "
       "02-29 is allowed)"},
      {{"--date=13-01"},
       "--date 13-01: no such day (months 01-12, and days the month has; "
       "02-29 is allowed)"},
      {{"--date", "7-4"}, "--date 7-4: write the day as MM-DD, such as 07-04"},
      {{"--date"}, "--date needs a day, MM-DD"},
      {{"--yaer"}, "unknown option --yaer"},
      {{"a.dat", "b.dat"}, "one event file at a time: a.dat and b.dat"},
  };
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kGoodLines);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const RunResult run = RunCheck(sandbox, c.arguments);
    EXPECT_EQ("winglore-check: " + c.error + "\nTry 'winglore-check --help'.\n",
              run.output);
    EXPECT_EQ(kErrors, run.exit_status);
  }
}

TEST(CheckOptions, ShowsUsageAndVersion) {
  Sandbox sandbox;

  const RunResult help = RunCheck(sandbox, {"--help"});
  const RunResult version = RunCheck(sandbox, {"--version"});

  EXPECT_TRUE(help.output.starts_with(
      "Usage: winglore-check [FILE] [--date MM-DD] [--year]\n"))
      << help.output;
  EXPECT_EQ(kClean, help.exit_status);
  EXPECT_EQ("winglore-check 1.0\n", version.output);
  EXPECT_EQ(kClean, version.exit_status);
}

// Three columns a day: "  ." for a day without lines, the count, or "!" and
// the count for a day past the 30 lines the program keeps.
std::string EmptyDays(int count) {
  std::string cells;
  for (int i = 0; i < count; ++i) cells += "  .";
  return cells;
}

TEST(CheckYear, PicturesTheLinesOfEachDay) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", "12-31 1999 Last day.\r\n" +
                                        DayLines("01-01", 2) +
                                        "01-03     CA continuation.\r\n" +
                                        DayLines("02-29", 1) +
                                        DayLines("07-04", 31) + "no day\r\n");

  const RunResult run = RunCheck(sandbox, {"--year"});

  const std::string picture =
      "Lines per day (. none, ! more than 30):\n"
      "     1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21 22"
      " 23 24 25 26 27 28 29 30 31\n"
      "Jan  2  .  1" +
      EmptyDays(28) + "\nFeb" + EmptyDays(28) + "  1\nMar" + EmptyDays(31) +
      "\nApr" + EmptyDays(30) + "\nMay" + EmptyDays(31) + "\nJun" +
      EmptyDays(30) + "\nJul" + EmptyDays(3) + "!31" + EmptyDays(27) + "\nAug" +
      EmptyDays(31) + "\nSep" + EmptyDays(30) + "\nOct" + EmptyDays(31) +
      "\nNov" + EmptyDays(30) + "\nDec" + EmptyDays(30) +
      "  1\n"
      "37 lines read, 5 days covered, 361 empty days, busiest day 07-04 with "
      "31 lines\n";
  const std::size_t start = run.output.find("\n\nLines per day");
  ASSERT_NE(std::string::npos, start) << run.output;
  EXPECT_EQ(picture, run.output.substr(start + 2));
  EXPECT_EQ(kErrors, run.exit_status);  // the 31st line of 07-04
}

TEST(CheckYear, ColoursTheMarksOnlyOnATerminal) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kGoodLines);

  const RunResult redirected = RunCheck(sandbox, {"--year"});
  // The pane's shell stays a while after DONE: output of a pane whose
  // process has just ended can be lost on a busy machine.
  TerminalSession terminal(
      sandbox.path(), "'" + kCheckBinary + "' --year; echo DONE; sleep 30");
  ASSERT_TRUE(terminal.WaitForText("DONE")) << terminal.Capture();

  EXPECT_EQ(std::string::npos, redirected.output.find('\x1b'));
  // The empty days' mark in bold yellow.
  EXPECT_NE(std::string::npos, terminal.Capture(true).find("33m  ."))
      << terminal.Capture(true);
}

}  // namespace
}  // namespace winglore::test
