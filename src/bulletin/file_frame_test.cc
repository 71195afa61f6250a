#include "bulletin/file_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_host.h"

namespace winglore {
namespace {

using test::FakeHost;

constexpr Masthead kMasthead{"(C) 2026 The WINGLORE Authors",
                             "this SPITFIRE BBS"};

DayTable TwoRecords() {
  DayTable table;
  table.Add("07-04 1910 First event of the day.");
  table.Add("07-04     CIts second line.");
  return table;
}

TEST(FileFrame, AnnouncesCreatesFillsAndClosesEachBulletinInTurn) {
  const DayTable table = TwoRecords();
  FakeHost host;
  WriteBulletins(host, "BLT\\OUT", table, kMasthead);

  StringSink plain;
  StringSink colour;
  RenderPlainBulletin(table, kMasthead, plain);
  RenderColourBulletin(table, kMasthead, colour);
  EXPECT_EQ(plain.bytes(), host.files["BLT/OUT.BBS"]);
  EXPECT_EQ(colour.bytes(), host.files["BLT/OUT.CLR"]);
  EXPECT_EQ("Writing BLT\\OUT.BBS\r\nWriting BLT\\OUT.CLR\r\n", host.console);
  // Each bulletin is announced before it is made, and closed before the next
  // one is announced. The host spells the name it made with its own
  // separator.
  const std::vector<std::string> expected = {
      "console:Writing BLT\\OUT.BBS\r\n",
      "create:BLT/OUT.BBS",
      "flush:BLT/OUT.BBS:" + std::to_string(plain.bytes().size()),
      "close:BLT/OUT.BBS",
      "console:Writing BLT\\OUT.CLR\r\n",
      "create:BLT/OUT.CLR",
      "flush:BLT/OUT.CLR:" + std::to_string(colour.bytes().size()),
      "close:BLT/OUT.CLR",
  };
  EXPECT_EQ(expected, host.events);
}

TEST(FileFrame, LeavesTheCreatedFileWithTheBlocksTheDiskTookWhenAWriteFails) {
  DayTable table;
  for (int i = 0; i < 30; ++i) {
    table.Add("07-04 1910 " + std::string(70, static_cast<char>('A' + i % 26)));
  }
  FakeHost host;
  host.ArmFailure(FakeHost::Call::kWrite, test::kNoRoom, 2);
  try {
    WriteBulletin(host, "OUT", kColourBulletin, table, kMasthead);
    ADD_FAILURE() << "the full disk went unnoticed";
  } catch (const Failure& failure) {
    EXPECT_EQ(kDiskFull, failure.code());
  }
  StringSink colour;
  RenderColourBulletin(table, kMasthead, colour);
  EXPECT_EQ(colour.bytes().substr(0, 1024), host.files["OUT.CLR"]);
  // Released with the failure: the trap's close has nothing left to offer.
  host.CloseAllFiles();
  EXPECT_EQ(colour.bytes().substr(0, 1024), host.files["OUT.CLR"]);
}

}  // namespace
}  // namespace winglore
