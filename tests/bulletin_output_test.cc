// The two bulletins as a board's event sees them: the built program run in a
// directory of its own on a fixed date, its transcript and both files checked
// byte for byte.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/transcripts.h"

namespace winglore::test {
namespace {

// An event line and its continuation for 4 July, with another day's line
// before them that must stay out of the bulletins.
constexpr char kEventFile[] =
    "07-05 1911 A day too late for this run.\r\n"
    "07-04 1910 First event of the day.\r\n"
    "07-04     CIts second line.\r\n";

constexpr char kEmptyDay[] = "2026-07-06 12:00:00";

// The bulletins of that day, as the board must get them.
const std::string kPlainBulletin = ReadFixture("two_records.BBS");
const std::string kColourBulletin = ReadFixture("two_records.CLR");

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

using Files = std::vector<std::string>;

TEST(BulletinOutput, WritesBothBulletinsForADayWithRecords) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  sandbox.MakeDirectory("BLT");

  const RunResult run = RunIn(sandbox, "BLT\\TODAY");

  EXPECT_EQ(NormalTranscript("BLT\\TODAY"), run.output);
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ(kPlainBulletin, sandbox.ReadFile("BLT/TODAY.BBS"));
  EXPECT_EQ(kColourBulletin, sandbox.ReadFile("BLT/TODAY.CLR"));
  EXPECT_EQ((Files{"TODAY.BBS", "TODAY.CLR"}), sandbox.ListFiles("BLT"));
}

TEST(BulletinOutput, KeepsBulletinsOfADayWithOnlyAContinuationLine) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", "07-04     CA line without its event.\r\n");

  const RunResult run = RunIn(sandbox, "TODAY");

  EXPECT_EQ(NormalTranscript("TODAY"), run.output);
  const std::optional<std::string> plain = sandbox.ReadFile("TODAY.BBS");
  ASSERT_TRUE(plain.has_value());
  EXPECT_NE(std::string::npos,
            plain->find("\r\n\r\n     A line without its event.\r\n\x05\r\n"));
  EXPECT_TRUE(sandbox.Exists("TODAY.CLR"));
}

// Whatever stands under the bulletins' names when a day without records
// comes, nothing stands there afterwards.
TEST(BulletinOutput, LeavesNoBulletinOnADayWithoutRecords) {
  struct Case {
    const char* what;
    Files left_before;  // bulletins of an earlier day, in board/
  };
  const Case cases[] = {
      {"nothing before", {}},
      {"an earlier day's bulletins", {"TODAY.BBS", "TODAY.CLR"}},
      {"earlier bulletins in lower case", {"today.bbs", "today.clr"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    sandbox.WriteFile("WINGLORE.DAT", kEventFile);
    sandbox.MakeDirectory("board");
    for (const std::string& name : c.left_before) {
      sandbox.WriteFile("board/" + name, kPlainBulletin);
    }

    const RunResult run = RunIn(sandbox, "board\\today", kEmptyDay);

    EXPECT_EQ(NormalTranscript("BOARD\\TODAY", /*is_empty_day=*/true),
              run.output);
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ(Files{}, sandbox.ListFiles("board"));
  }
}

TEST(BulletinOutput, ReplacesALongerBulletinCompletely) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  // Longer than the new bulletins by several 512-byte buffers, so any old
  // byte left beyond the new end shows.
  const std::string old_bulletin(5000, 'X');
  sandbox.WriteFile("TODAY.BBS", old_bulletin);
  sandbox.WriteFile("TODAY.CLR", old_bulletin);

  const RunResult run = RunIn(sandbox, "TODAY");

  EXPECT_EQ(NormalTranscript("TODAY"), run.output);
  EXPECT_EQ(kPlainBulletin, sandbox.ReadFile("TODAY.BBS"));
  EXPECT_EQ(kColourBulletin, sandbox.ReadFile("TODAY.CLR"));
}

TEST(BulletinOutput, TwoRunsOnOneDayWriteIdenticalBulletins) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);

  const RunResult morning = RunIn(sandbox, "TODAY", "2026-07-04 00:00:05");
  const std::optional<std::string> plain = sandbox.ReadFile("TODAY.BBS");
  const std::optional<std::string> colour = sandbox.ReadFile("TODAY.CLR");
  const RunResult evening = RunIn(sandbox, "TODAY", "2026-07-04 23:59:50");

  EXPECT_EQ(morning.output, evening.output);
  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(colour.has_value());
  EXPECT_EQ(*plain, sandbox.ReadFile("TODAY.BBS"));
  EXPECT_EQ(*colour, sandbox.ReadFile("TODAY.CLR"));
  EXPECT_EQ(kPlainBulletin, *plain);
}

// The tail is upper-cased, so on this file system the directories the
// operator made in lower case are found ignoring case, while a bulletin that
// does not exist yet gets its name exactly as formed.
TEST(BulletinOutput, FindsLowerCaseDirectoriesAndCreatesNamesAsFormed) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  sandbox.MakeDirectory("board/blt");

  const RunResult run = RunIn(sandbox, "board\\blt\\today");

  EXPECT_EQ(NormalTranscript("BOARD\\BLT\\TODAY"), run.output);
  EXPECT_EQ((Files{"WINGLORE.DAT", "board", "board/blt", "board/blt/TODAY.BBS",
                   "board/blt/TODAY.CLR"}),
            sandbox.ListFiles());
  EXPECT_EQ(kPlainBulletin, sandbox.ReadFile("board/blt/TODAY.BBS"));
  EXPECT_EQ(kColourBulletin, sandbox.ReadFile("board/blt/TODAY.CLR"));
}

TEST(BulletinOutput, RewritesALowerCaseBulletinInPlace) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  sandbox.WriteFile("blt/today.bbs", std::string(3000, 'X'));

  const RunResult run = RunIn(sandbox, "blt/today");

  EXPECT_EQ(NormalTranscript("BLT/TODAY"), run.output);
  EXPECT_EQ((Files{"TODAY.CLR", "today.bbs"}), sandbox.ListFiles("blt"));
  EXPECT_EQ(kPlainBulletin, sandbox.ReadFile("blt/today.bbs"));
  EXPECT_EQ(kColourBulletin, sandbox.ReadFile("blt/TODAY.CLR"));
}

TEST(BulletinOutput, TakesTheFirstInByteOrderOfSeveralCaseMatches) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  sandbox.MakeDirectory("blt");
  sandbox.MakeDirectory("Blt");
  sandbox.WriteFile("blt/today.bbs", "left alone");
  sandbox.WriteFile("Blt/today.bbs", "rewritten");

  const RunResult run = RunIn(sandbox, "blt\\today");

  EXPECT_EQ(NormalTranscript("BLT\\TODAY"), run.output);
  EXPECT_EQ(kPlainBulletin, sandbox.ReadFile("Blt/today.bbs"));
  EXPECT_EQ("left alone", sandbox.ReadFile("blt/today.bbs"));
  EXPECT_EQ((Files{"today.bbs"}), sandbox.ListFiles("blt"));
}

TEST(BulletinOutput, WritesUnderAnAbsoluteBase) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  // The sandbox's own name has lower-case letters; the upper-cased path still
  // leads back to it.
  const std::string base = sandbox.path() + "/OUT";
  ASSERT_NE(Upper(base), base);

  const RunResult run = RunIn(sandbox, base);

  EXPECT_EQ(NormalTranscript(Upper(base)), run.output);
  EXPECT_EQ((Files{"OUT.BBS", "OUT.CLR", "WINGLORE.DAT"}), sandbox.ListFiles());
  EXPECT_EQ(kPlainBulletin, sandbox.ReadFile("OUT.BBS"));
  EXPECT_EQ(kColourBulletin, sandbox.ReadFile("OUT.CLR"));
}

}  // namespace
}  // namespace winglore::test
