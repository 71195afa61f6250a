#include "events/day_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "errors/failure.h"
#include "events/event_record.h"
#include "support/fake_host.h"
#include "support/raised_code.h"

namespace winglore {
namespace {

using test::FakeHost;

using namespace std::string_literals;  // for byte strings holding NUL

constexpr CalendarDate kFourthOfJuly{2026, 7, 4};

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

FakeHost HostWithEventFile(const std::string& bytes) {
  FakeHost host;
  host.today = kFourthOfJuly;
  host.files["WINGLORE.DAT"] = bytes;
  return host;
}

std::vector<std::string> Records(const DayTable& table) {
  std::vector<std::string> records;
  for (int slot = 1; slot <= table.count(); ++slot) {
    records.push_back(table.Record(slot));
  }
  return records;
}

TEST(LoadDayTable, KeepsTodaysLinesInFileOrder) {
  FakeHost host = HostWithEventFile(CrLfLines({
      "07-03 1909 The day before.",
      "07-04 1910 First event of the day.",
      "07-04     CAnd its continuation.",
      "07-05 1911 The day after.",
      "07-04 1944 Second event of the day.",
  }));
  const DayTable table = LoadDayTable(host);
  ASSERT_EQ(3, table.count());
  EXPECT_EQ("07-04 1910 First event of the day.", table.Record(1));
  EXPECT_EQ("07-04     CAnd its continuation.", table.Record(2));
  EXPECT_TRUE(IsContinuation(table.Record(2)));
  EXPECT_EQ("07-04 1944 Second event of the day.", table.Record(3));
}

TEST(LoadDayTable, CollectsTodaysLinesScatteredThroughAnUnsortedFile) {
  const std::string long_line =
      "07-04 1969 " + std::string(100, 'L') + " past column 81  ";
  FakeHost host = HostWithEventFile(CrLfLines({
                                        "12-31 1999 Year's end.",
                                        "07-04 1903 Early.",
                                        "01-01 1900 Year's start.",
                                        long_line,
                                        "07-03 1950 Eve.",
                                        "07-05 1951 Morrow.",
                                    }) +
                                    "07-04 2001 Last, with no line end.");
  EXPECT_EQ((std::vector<std::string>{"07-04 1903 Early.", long_line,
                                      "07-04 2001 Last, with no line end."}),
            Records(LoadDayTable(host)));
}

TEST(LoadDayTable, SelectsOnlyTheExactKeyInTheFirstFiveColumns) {
  FakeHost host = HostWithEventFile(CrLfLines({
      " 07-04 1910 leading blank",
      "7-4 1910 no leading zeros",
      "07-4 1910 half a key",
      "07/04 1910 slashes",
      "07.04 1910 dots",
      "07-0",
      "",
      "7-04",
      "08-04 1910 another month",
      "07-14 1910 another day",
      "07-04",         // the bare key: empty year and text
      "07-04x1910 y",  // column 6 is never read
      "07\0-04 1910 NUL inside the key"s,
  }));
  EXPECT_EQ((std::vector<std::string>{"07-04", "07-04x1910 y",
                                      "07-04 1910 NUL inside the key"}),
            Records(LoadDayTable(host)));
}

TEST(LoadDayTable, KeepsTheFirst30LinesOfTheDayAndReadsOn) {
  const auto line = [](int number) {
    return "07-04 " + std::to_string(1900 + number) + " line " +
           std::to_string(number);
  };
  for (int matching : {30, 35}) {
    SCOPED_TRACE(matching);
    std::vector<std::string> lines;
    for (int number = 1; number <= matching; ++number) {
      lines.push_back(line(number));
      lines.push_back("07-05 1999 other day");
    }
    FakeHost host = HostWithEventFile(CrLfLines(lines));
    const DayTable table = LoadDayTable(host);
    std::vector<std::string> first_30;
    for (int number = 1; number <= 30; ++number) {
      first_30.push_back(line(number));
    }
    EXPECT_EQ(first_30, Records(table));
    // The reader went on to the end of the file and closed it; one clock
    // read per line shows every line was read.
    EXPECT_EQ(2 * matching, host.clock_reads);
    EXPECT_EQ("close:WINGLORE.DAT", host.events.back());
  }
}

TEST(LoadDayTable, ComparesLinesReadAfterMidnightWithTheNewDay) {
  FakeHost host = HostWithEventFile(CrLfLines({
      "07-04 1910 read before midnight",
      "07-05 1911 read before midnight",
      "07-04 1912 read after midnight",
      "07-05 1913 read after midnight",
  }));
  int reads = 0;
  host.clock = [&reads] {
    ++reads;
    return reads <= 2 ? CalendarDate{2026, 7, 4} : CalendarDate{2026, 7, 5};
  };
  EXPECT_EQ((std::vector<std::string>{"07-04 1910 read before midnight",
                                      "07-05 1913 read after midnight"}),
            Records(LoadDayTable(host)));
  EXPECT_EQ(4, reads);
}

TEST(LoadDayTable, ComparesWithTheNewYearsDayAfterNewYearsEve) {
  FakeHost host = HostWithEventFile(CrLfLines({
      "12-31 1910 a",
      "01-01 1911 b",
      "12-31 1912 c",
      "01-01 1913 d",
  }));
  int reads = 0;
  host.clock = [&reads] {
    ++reads;
    return reads <= 1 ? CalendarDate{2026, 12, 31} : CalendarDate{2027, 1, 1};
  };
  EXPECT_EQ((std::vector<std::string>{"12-31 1910 a", "01-01 1911 b",
                                      "01-01 1913 d"}),
            Records(LoadDayTable(host)));
}

TEST(LoadDayTable, WritesItsThreeConsoleLinesAroundTheOpen) {
  FakeHost host = HostWithEventFile("");
  EXPECT_EQ(0, LoadDayTable(host).count());
  EXPECT_EQ(
      "Initializing Array.\r\nReading WINGLORE.DAT.\r\nProcessing Events.\r\n",
      host.console);
  EXPECT_NE(
      std::find(host.events.begin(), host.events.end(), "open:WINGLORE.DAT"),
      host.events.end());
}

TEST(LoadDayTable, ClaimsTheEventFileBeforeReadingALine) {
  FakeHost host = HostWithEventFile("07-04 1910 x\r\n");
  LoadDayTable(host);
  EXPECT_EQ(std::vector<std::string>{"WINGLORE.DAT"}, host.claimed);
  ASSERT_GE(host.calls.size(), 2u);
  EXPECT_EQ(FakeHost::Call::kOpenForReading, host.calls[0].call);
  EXPECT_EQ(FakeHost::Call::kClaimForRun, host.calls[1].call);
}

TEST(LoadDayTable, StopsBeforeProcessingWhenTheOpenFails) {
  struct Case {
    const char* why;
    bool file_exists;
    FakeHost::Call failing;
    test::SystemReport report;
    ErrorCode expected;
  };
  const Case cases[] = {
      {"no event file", false, FakeHost::Call::kOpenForReading, {}, 53},
      {"open refused", true, FakeHost::Call::kOpenForReading,
       test::kAccessRefused, 75},
      {"another run's claim outlasts the wait", true,
       FakeHost::Call::kClaimForRun, test::kRunClaimHeld, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakeHost host;
    if (c.file_exists) {
      host.files["WINGLORE.DAT"] = "07-04 1910 x\r\n";
      host.ArmFailure(c.failing, c.report);
    }
    EXPECT_EQ(c.expected, test::RaisedCode([&] { LoadDayTable(host); }));
    EXPECT_EQ("Initializing Array.\r\nReading WINGLORE.DAT.\r\n", host.console);
  }
}

TEST(EventRecord, TellsItsFieldsByColumn) {
  struct Case {
    std::string record;
    std::string day_key;
    std::string year;
    bool is_continuation;
    std::string event_text;
    std::string continuation_text;
  };
  const std::string wide = "07-04 1910 " + std::string(70, 'e') + "XYZ";
  const Case cases[] = {
      {"07-04 1910 First flight.", "07-04", "1910", false, " First flight.",
       "First flight."},
      {"07-04     CCarried on.", "07-04", "    ", true, "CCarried on.",
       "Carried on."},
      // Only an upper-case C marks a continuation.
      {"07-04 1910c lower case", "07-04", "1910", false, "c lower case",
       " lower case"},
      {"07-04 1910C", "07-04", "1910", true, "C", ""},
      // Short lines: empty fields, and always an event line.
      {"07-04", "07-04", "", false, "", ""},
      {"07-04 19", "07-04", "19", false, "", ""},
      {"07", "07", "", false, "", ""},
      // Columns past 80 (81 for a continuation) stay in the record unshown.
      {wide, "07-04", "1910", false, " " + std::string(69, 'e'),
       std::string(70, 'e')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(c.day_key, DayKey(c.record));
    EXPECT_EQ(c.year, Year(c.record));
    EXPECT_EQ(c.is_continuation, IsContinuation(c.record));
    EXPECT_EQ(c.event_text, EventText(c.record));
    EXPECT_EQ(c.continuation_text, ContinuationText(c.record));
  }
}

TEST(DateText, WritesMonthDayYearWithLeadingZeros) {
  struct Case {
    CalendarDate date;
    std::string_view text;
  };
  const Case cases[] = {
      {{2026, 7, 4}, "07-04-2026"},  {{1999, 12, 1}, "12-01-1999"},
      {{2030, 1, 9}, "01-09-2030"},  {{2031, 11, 30}, "11-30-2031"},
      {{905, 10, 10}, "10-10-0905"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, DateText(c.date));
  }
}

}  // namespace
}  // namespace winglore
