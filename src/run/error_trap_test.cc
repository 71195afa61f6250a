#include "run/error_trap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fake_host.h"
#include "text/text.h"

namespace winglore {
namespace {

using test::FakeHost;

void IndexPastAContainersEnd() {
  const std::vector<int> slots(3);
  static_cast<void>(slots.at(3));
}

TEST(ErrorTrap, ReportsARaisedCodeAndClosesFilesFirst) {
  FakeHost host;
  ErrorTrap trap(host);
  trap.Guard([&] {
    const FileId file = host.CreateForWriting("X.BBS");
    host.Write(file, "half a bulletin");
    RaiseError(kOutOfStringSpace, Place::kAllocate);
  });
  EXPECT_EQ("\r\nOUT OF STRING SPACE ERROR!\r\nFinished with error!\r\n\r\n",
            host.console);
  EXPECT_EQ("half a bulletin", host.files["X.BBS"]);
  // The buffered bytes reach the file before any line of the report.
  const std::vector<std::string> expected_start = {
      "create:X.BBS", "flush:X.BBS:15", "close:X.BBS", "console:\r\n"};
  EXPECT_EQ(expected_start, std::vector<std::string>(host.events.begin(),
                                                     host.events.begin() + 4));
}

TEST(ErrorTrap, WritesNoMessageLineForACodeWithoutARow) {
  FakeHost host;
  ErrorTrap trap(host);
  trap.Guard([] { RaiseError(1, Place::kUnknown); });
  EXPECT_EQ("\r\nFinished with error!\r\n\r\n", host.console);
}

TEST(ErrorTrap, StaysIdleWhenNothingFails) {
  FakeHost host;
  ErrorTrap trap(host);
  trap.Guard([&] { WriteConsoleLine(host, "work"); });
  EXPECT_EQ("work\r\n", host.console);
}

TEST(ErrorTrap, GivesFailuresThatAreNotOursTheirCodes) {
  struct Case {
    std::function<void()> work;
    std::string_view message;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "OUT OF STRING SPACE ERROR!"},
      {[] {
         Join({std::string(kMaxTextLength, 'x'), "y"});
       },
       "ILLEGAL FUNCTION CALL ERROR!"},
      {[] { Mid("abc", 0, 1); }, "ILLEGAL FUNCTION CALL ERROR!"},
      // An index past a container's end is a fault of the program, not a
      // text operation's limit.
      {[] { IndexPastAContainersEnd(); }, "INTERNAL ERROR!"},
      {[] { throw std::runtime_error("?"); }, "INTERNAL ERROR!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FakeHost host;
    ErrorTrap trap(host);
    trap.Guard(c.work);
    EXPECT_EQ(
        "\r\n" + std::string(c.message) + "\r\nFinished with error!\r\n\r\n",
        host.console);
  }
}

TEST(ErrorTrap, EndsInTheFatalReportWhenClosingFails) {
  FakeHost host;
  ErrorTrap trap(host);
  trap.Guard([&] {
    const FileId file = host.CreateForWriting("X.CLR");
    host.Write(file, "buffered");
    host.ArmFailure(FakeHost::Call::kWrite, test::kNoRoom);
    RaiseError(kOutOfStringSpace, Place::kAllocate);
  });
  // The second failure's wording, none of the trap's upper-case lines.
  EXPECT_EQ(
      "\r\nDisk full in line No line number in module WINGLORE at address "
      "0003:0003\r\n",
      host.console);
  EXPECT_EQ(0, host.key_waits);  // nobody at a console
  // The failed close released the file with nothing of its buffer.
  EXPECT_EQ("", host.files["X.CLR"]);
}

TEST(FatalReport, WaitsForAKeyOnlyWhenAPersonIsAtTheConsole) {
  FakeHost host;
  host.is_interactive = true;
  FatalReport(host, 61, Place::kCloseWriting);
  EXPECT_EQ(
      "\r\nDisk full in line No line number in module WINGLORE at address "
      "0003:0003\r\n\r\nHit any key to return to system\r\n",
      host.console);
  EXPECT_EQ(1, host.key_waits);
  // The prompt comes before the wait, the line break after it.
  const auto key = std::find(host.events.begin(), host.events.end(), "key");
  ASSERT_NE(host.events.end(), key);
  EXPECT_EQ("console:Hit any key to return to system", *(key - 1));
  EXPECT_EQ("console:\r\n", *(key + 1));
}

TEST(FatalReport, NamesACodeWithoutARowUnprintable) {
  FakeHost host;
  FatalReport(host, 200, Place::kUnknown);
  EXPECT_EQ(
      "\r\nUnprintable error in line No line number in module WINGLORE at "
      "address 0000:0000\r\n",
      host.console);
}

TEST(PlaceText, IsFourHexDigitsColonFourMore) {
  EXPECT_EQ("0003:0002", std::string_view(PlaceText(Place::kWrite)));
  EXPECT_EQ("0002:0001", std::string_view(PlaceText(Place::kOpenForReading)));
  EXPECT_EQ("ABCD:EF01",
            std::string_view(PlaceText(static_cast<Place>(0xABCDEF01u))));
}

}  // namespace
}  // namespace winglore
