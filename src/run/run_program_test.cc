#include "run/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/fake_host.h"

namespace winglore {
namespace {

using test::FakeHost;

constexpr std::string_view kTitle =
    "WINGLORE.EXE v1.0 (C) 2026 The WINGLORE Authors\r\n\r\n";

std::string Transcript(std::initializer_list<std::string_view> lines) {
  std::string transcript(kTitle);
  for (std::string_view line : lines) {
    transcript += line;
    transcript += "\r\n";
  }
  return transcript;
}

FakeHost HostWithEvents(std::string_view tail) {
  FakeHost host;
  host.raw_tail = std::string(tail);
  host.files["WINGLORE.DAT"] =
      "07-03 1900 other day\r\n07-04 1910 First event of the day.\r\n";
  return host;
}

TEST(RunProgram, RunsEveryPhaseInOrderOnADayWithRecords) {
  FakeHost host = HostWithEvents("/D:OUT");
  RunProgram(host);
  EXPECT_EQ(
      Transcript({"Reading Command Line Parameters.", "Command= /D:OUT",
                  "Initializing Array.", "Reading WINGLORE.DAT.",
                  "Processing Events.", "Writing OUT.BBS", "Writing OUT.CLR",
                  "Finished.  Normal Termination.", ""}),
      host.console);
  EXPECT_EQ(3u, host.files.size());
  EXPECT_EQ("colours:7,0,0", host.events.front());
  EXPECT_EQ("restore", host.events.back());
  // The event file is closed before the first bulletin is made, and the plain
  // bulletin before the colour one.
  const auto at = [&](std::string_view event) {
    return std::find(host.events.begin(), host.events.end(), event) -
           host.events.begin();
  };
  EXPECT_LT(at("close:WINGLORE.DAT"), at("create:OUT.BBS"));
  EXPECT_LT(at("close:OUT.BBS"), at("create:OUT.CLR"));
}

TEST(RunProgram, DeletesBothBulletinsOnAnEmptyDay) {
  FakeHost host = HostWithEvents("/D:OUT");
  host.today = {2026, 12, 25};
  RunProgram(host);
  EXPECT_TRUE(host.console.ends_with(
      "Writing OUT.BBS\r\nWriting OUT.CLR\r\nNo Events!  Deleting Files.\r\n"
      "Finished.  Normal Termination.\r\n\r\n"));
  EXPECT_EQ(1u, host.files.size());
}

TEST(RunProgram, HaltsWithoutTheOption) {
  FakeHost host = HostWithEvents("/X");
  RunProgram(host);
  EXPECT_EQ(Transcript({"Reading Command Line Parameters.", "Command= /X",
                        "Required Command Line Parameter Missing!  Halting!"}),
            host.console);
  EXPECT_EQ(
      std::find(host.events.begin(), host.events.end(), "open:WINGLORE.DAT"),
      host.events.end());
}

TEST(RunProgram, StopsAtTheFirstFailureAndRunsNoLaterPhase) {
  FakeHost host = HostWithEvents("/D:OUT");
  host.ArmFailure(FakeHost::Call::kCreate, test::kNoSuchDirectory);
  RunProgram(host);
  EXPECT_TRUE(host.console.ends_with(
      "Processing Events.\r\nWriting OUT.BBS\r\n\r\nPATH NOT FOUND "
      "ERROR!\r\nFinished with error!\r\n\r\n"));
  EXPECT_EQ(1u, host.files.size());  // the event file alone
}

// A base the 8.3 rules refuse stops the run at the first bulletin, before
// anything is created, on every host alike.
TEST(RunProgram, RefusesABaseAgainstTheNameRulesBeforeCreatingAnything) {
  struct Case {
    const char* tail;
    const char* message;
  };
  const Case cases[] = {
      {"/D:NINELONGS", "BAD FILE NAME ERROR!"},  // nine characters
      {"/D:A+B", "BAD FILE NAME ERROR!"},
      {"/D:Q:OUT", "DEVICE UNAVAILABLE ERROR!"},  // a drive no host has here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    FakeHost host = HostWithEvents(c.tail);
    RunProgram(host);
    EXPECT_TRUE(host.console.ends_with(std::string("Processing Events.\r\n") +
                                       "Writing " + std::string(c.tail + 3) +
                                       ".BBS\r\n\r\n" + c.message +
                                       "\r\nFinished with error!\r\n\r\n"))
        << host.console;
    EXPECT_EQ(1u, host.files.size());  // the event file alone
  }
}

TEST(RunProgram, KeepsThePlainBulletinWhenTheColourOneFails) {
  FakeHost roomy = HostWithEvents("/D:OUT");
  RunProgram(roomy);

  FakeHost host = HostWithEvents("/D:OUT");
  host.files["OUT.CLR"] = "an earlier day's colour bulletin";
  host.ArmFailure(FakeHost::Call::kCreate, test::kWriteProtected, 1);
  RunProgram(host);
  EXPECT_TRUE(host.console.ends_with(
      "Writing OUT.CLR\r\n\r\nPERMISSION DENIED ERROR!\r\n"
      "Finished with error!\r\n\r\n"));
  EXPECT_EQ(roomy.files["OUT.BBS"], host.files["OUT.BBS"]);
  EXPECT_EQ("an earlier day's colour bulletin", host.files["OUT.CLR"]);
}

TEST(RunProgram, HandsBufferedBulletinBytesToTheDiskBeforeTheMessage) {
  FakeHost host = HostWithEvents("/D:OUT");
  // The run out of memory half way through the plain bulletin's lines.
  host.ArmOutOfMemoryOnWrite(5);
  RunProgram(host);
  EXPECT_TRUE(host.console.ends_with(
      "Writing OUT.BBS\r\n\r\nOUT OF STRING SPACE ERROR!\r\n"
      "Finished with error!\r\n\r\n"));
  EXPECT_EQ("\x02WINGLORE.EXE (C) 2026 The WINGLORE Authors\r\n",
            host.files["OUT.BBS"]);
  const auto flush = std::find_if(host.events.begin(), host.events.end(),
                                  [](const std::string& event) {
                                    return event.starts_with("flush:OUT.BBS");
                                  });
  const auto message = std::find(host.events.begin(), host.events.end(),
                                 "console:OUT OF STRING SPACE ERROR!");
  ASSERT_NE(host.events.end(), flush);
  EXPECT_LT(flush, message);
}

TEST(RunProgram, ReportsATooLongCommandLineAfterReadingIt) {
  FakeHost host = HostWithEvents("/D:" + std::string(32760, 'X'));
  RunProgram(host);
  EXPECT_EQ(
      Transcript({"Reading Command Line Parameters.", "",
                  "ILLEGAL FUNCTION CALL ERROR!", "Finished with error!", ""}),
      host.console);
}

}  // namespace
}  // namespace winglore
