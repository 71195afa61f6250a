// What a board puts where the bulletins go: symbolic links into another
// directory (the way to put the bulletins elsewhere), other users' links in a
// shared sticky directory, FIFOs, loops of links, and names that are devices
// elsewhere. Every run ends with status 0 and a transcript that tells what
// happened, and no run hangs or writes where it must not.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/program_runner.h"
#include "support/transcripts.h"

namespace winglore::test {
namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::string>;

constexpr char kEventFile[] =
    "07-04 1910 First event of the day.\r\n"
    "07-04     CIts second line.\r\n"
    "07-06 1927 Across the Atlantic alone.\r\n";
constexpr char kRecordsDay[] = "2026-07-04 12:00:00";
constexpr char kEmptyDay[] = "2026-07-05 12:00:00";
constexpr char kOtherRecordsDay[] = "2026-07-06 12:00:00";

const std::string kPlainBulletin = ReadFixture("two_records.BBS");
const std::string kColourBulletin = ReadFixture("two_records.CLR");

// A run whose end must come quickly is stopped after this long, so that a
// hang fails the test with what the run showed so far.
std::vector<std::string> Watchdog() {
  return {"env", "-u", "LD_PRELOAD", "timeout", "-k", "5", "20"};
}

// The bulletins a run with `base` leaves on `date` where nothing stands in
// its way: a sandbox of their own, no links.
std::pair<std::string, std::string> PlainRunBulletins(const std::string& date) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  const RunResult run = RunIn(sandbox, "T", date);
  EXPECT_EQ(NormalTranscript("T"), run.output);
  return {sandbox.ReadFile("T.BBS").value_or(""),
          sandbox.ReadFile("T.CLR").value_or("")};
}

bool IsLink(const Sandbox& sandbox, const std::string& name) {
  return fs::is_symlink(fs::path(sandbox.path()) / name);
}

// Bulletins linked into another directory are written through the links on
// every day with records, and the empty day between deletes what the links
// point to, not the links: the board never shows an event-less bulletin,
// and the next day's bulletins reach it through the same links.
TEST(BoardFiles, LinkedBulletinsFollowTheLinksEveryDay) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  sandbox.MakeDirectory("board/bulletins");
  for (const char* extension : {".BBS", ".CLR"}) {
    fs::create_symlink(
        std::string("board/bulletins/AV") + extension,
        fs::path(sandbox.path()) / (std::string("T") + extension));
  }
  const std::pair<std::string, std::string> other_day =
      PlainRunBulletins(kOtherRecordsDay);
  struct Day {
    const char* date;
    std::optional<std::string> plain;  // none: no file behind the link
    std::optional<std::string> colour;
  };
  const Day days[] = {
      {kRecordsDay, kPlainBulletin, kColourBulletin},
      {kEmptyDay, std::nullopt, std::nullopt},
      {kOtherRecordsDay, other_day.first, other_day.second},
  };
  for (const Day& day : days) {
    SCOPED_TRACE(day.date);
    const RunResult run = RunIn(sandbox, "T", day.date);

    EXPECT_EQ(NormalTranscript("T", !day.plain), run.output);
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ(day.plain, sandbox.ReadFile("board/bulletins/AV.BBS"));
    EXPECT_EQ(day.colour, sandbox.ReadFile("board/bulletins/AV.CLR"));
    EXPECT_TRUE(IsLink(sandbox, "T.BBS"));
    EXPECT_TRUE(IsLink(sandbox, "T.CLR"));
  }
  EXPECT_EQ(fs::path("board/bulletins/AV.BBS"),
            fs::read_symlink(fs::path(sandbox.path()) / "T.BBS"));
  EXPECT_EQ((Files{"T.BBS", "T.CLR", "WINGLORE.DAT", "board", "board/bulletins",
                   "board/bulletins/AV.BBS", "board/bulletins/AV.CLR"}),
            sandbox.ListFiles());
}

// A chain of links, relative and absolute, through a linked directory, is
// followed to its end as the system follows it.
TEST(BoardFiles, FollowsAChainOfLinksToItsEnd) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  sandbox.MakeDirectory("real/deep");
  const fs::path root = sandbox.path();
  fs::create_directory_symlink("real", root / "BLT");
  fs::create_symlink("../STEP.BBS", root / "real/deep/T.BBS");
  fs::create_symlink(root / "real/deep/END.BBS", root / "real/STEP.BBS");
  fs::create_symlink("deep/./../deep/END.CLR", root / "real/T.CLR");

  for (const char* date : {kRecordsDay, kEmptyDay}) {
    SCOPED_TRACE(date);
    const bool is_empty_day = date == kEmptyDay;
    const RunResult run = RunIn(sandbox, "BLT\\DEEP\\T", date);
    const RunResult colour_run = RunIn(sandbox, "BLT\\T", date);

    EXPECT_EQ(NormalTranscript("BLT\\DEEP\\T", is_empty_day), run.output);
    EXPECT_EQ(NormalTranscript("BLT\\T", is_empty_day), colour_run.output);
    EXPECT_EQ(is_empty_day ? std::nullopt : std::optional(kPlainBulletin),
              sandbox.ReadFile("real/deep/END.BBS"));
    EXPECT_EQ(is_empty_day ? std::nullopt : std::optional(kColourBulletin),
              sandbox.ReadFile("real/deep/END.CLR"));
    for (const char* link :
         {"BLT", "real/deep/T.BBS", "real/STEP.BBS", "real/T.CLR"}) {
      EXPECT_TRUE(IsLink(sandbox, link)) << link;
    }
  }
}

// The kernel's own rule for links in shared sticky directories, when it can
// be turned off here for the length of a test: on or off, the program must
// keep the same rule itself.
class ProtectedSymlinksOff {
 public:
  ProtectedSymlinksOff() {
    std::ifstream in(kSetting);
    in >> before_;
    if (before_ == 0) return;
    std::ofstream(kSetting) << 0;
    std::ifstream again(kSetting);
    int now = before_;
    again >> now;
    changed_ = now == 0;
  }
  ~ProtectedSymlinksOff() {
    if (changed_) std::ofstream(kSetting) << before_;
  }
  ProtectedSymlinksOff(const ProtectedSymlinksOff&) = delete;
  ProtectedSymlinksOff& operator=(const ProtectedSymlinksOff&) = delete;

  bool is_off() const { return before_ == 0 || changed_; }

 private:
  static constexpr char kSetting[] = "/proc/sys/fs/protected_symlinks";
  int before_ = -1;
  bool changed_ = false;
};

// In a sticky directory that everyone may write, as /tmp, a run as root never
// writes or deletes a file through a link that another user made there: the
// file keeps its bytes, and the run reports 75 at the plain bulletin, on a
// day with records and on an empty day. Links of root's own and of the
// directory's owner are followed as anywhere else.
TEST(BoardFiles, NeverFollowsAnotherUsersLinkInASharedStickyDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of another user need root";
  const ProtectedSymlinksOff kernel_rule_off;
  if (!kernel_rule_off.is_off()) {
    // The program's own rule is still tested, but the kernel's would refuse
    // the same links too.
    std::cout << "fs.protected_symlinks is on and stays on\n";
  }
  struct Case {
    const char* what;
    const char* date;
    uid_t link_owner;
    uid_t directory_owner;
    std::string transcript;
  };
  constexpr uid_t kRoot = 0;
  const Case cases[] = {
      {"another user's link, a day with records", kRecordsDay, kUnprivilegedUid,
       kRoot, FailedTranscript("SHARED\\T", 1, "PATH/FILE ACCESS ERROR!")},
      {"another user's link, an empty day", kEmptyDay, kUnprivilegedUid, kRoot,
       FailedTranscript("SHARED\\T", 1, "PATH/FILE ACCESS ERROR!")},
      {"root's own link", kRecordsDay, kRoot, kUnprivilegedUid,
       NormalTranscript("SHARED\\T")},
      {"the directory owner's link", kRecordsDay, kUnprivilegedUid,
       kUnprivilegedUid, NormalTranscript("SHARED\\T")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    sandbox.WriteFile("WINGLORE.DAT", kEventFile);
    sandbox.WriteFile("secret", "root's own bytes");
    sandbox.MakeDirectory("SHARED");
    const fs::path root = sandbox.path();
    ASSERT_EQ(0, ::chown((root / "SHARED").c_str(), c.directory_owner,
                         c.directory_owner));
    fs::permissions(root / "SHARED", fs::perms(01777));
    fs::create_symlink("../secret", root / "SHARED/T.BBS");
    ASSERT_EQ(0, ::lchown((root / "SHARED/T.BBS").c_str(), c.link_owner,
                          c.link_owner));

    const RunResult run = RunIn(sandbox, "SHARED\\T", c.date);

    EXPECT_EQ(c.transcript, run.output);
    EXPECT_EQ(0, run.exit_status);
    EXPECT_TRUE(IsLink(sandbox, "SHARED/T.BBS"));
    if (c.transcript == NormalTranscript("SHARED\\T")) {
      EXPECT_EQ(kPlainBulletin, sandbox.ReadFile("secret"));
    } else {
      EXPECT_EQ("root's own bytes", sandbox.ReadFile("secret"));
      EXPECT_EQ((Files{"T.BBS"}), sandbox.ListFiles("SHARED"));
    }
  }
}

// A FIFO that no one reads never holds up the night: the open fails at
// once, and the run goes on to the end of a failed run.
TEST(BoardFiles, FifoWithoutAReaderFailsAtOnce) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  ASSERT_EQ(0, ::mkfifo((fs::path(sandbox.path()) / "T.BBS").c_str(), 0666));

  const RunResult run = RunIn(sandbox, "T", kRecordsDay, Watchdog());

  EXPECT_EQ(FailedTranscript("T", 1, "PATH/FILE ACCESS ERROR!"), run.output);
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ((Files{"T.BBS", "WINGLORE.DAT"}), sandbox.ListFiles());
}

// One that a reader holds open gets the bulletin's bytes, as through the
// shell's >.
TEST(BoardFiles, FifoWithAReaderGetsTheBulletin) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  const std::string fifo = (fs::path(sandbox.path()) / "T.BBS").string();
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0666));
  // The bulletin is far smaller than the pipe holds, so the reader may read
  // it after the run.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);

  const RunResult run = RunIn(sandbox, "T", kRecordsDay, Watchdog());

  std::string arrived;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(reader, buffer, sizeof buffer)) > 0) {
    arrived.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(reader);
  EXPECT_EQ(NormalTranscript("T"), run.output);
  EXPECT_EQ(kPlainBulletin, arrived);
  EXPECT_EQ(kColourBulletin, sandbox.ReadFile("T.CLR"));
}

// A loop of links leads nowhere it could be reached: 75 wherever it stands,
// never "FILE NOT FOUND" or "TOO MANY FILES".
TEST(BoardFiles, LinkLoopIsAnAccessErrorWhereverItStands) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name, target
    std::string base;
    std::string transcript;
  };
  const Case cases[] = {
      {"the event file",
       {{"WINGLORE.DAT", "WINGLORE.DAT"}},
       "OUT",
       EventFileFailedTranscript("PATH/FILE ACCESS ERROR!")},
      {"the plain bulletin",
       {{"T.BBS", "T.BBS"}},
       "T",
       FailedTranscript("T", 1, "PATH/FILE ACCESS ERROR!")},
      {"the colour bulletin, in two steps",
       {{"T.CLR", "STEP.CLR"}, {"STEP.CLR", "T.CLR"}},
       "T",
       FailedTranscript("T", 2, "PATH/FILE ACCESS ERROR!")},
      {"the bulletins' directory",
       {{"LOOP", "LOOP"}},
       "LOOP\\T",
       FailedTranscript("LOOP\\T", 1, "PATH/FILE ACCESS ERROR!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    if (c.links.front().first != "WINGLORE.DAT") {
      sandbox.WriteFile("WINGLORE.DAT", kEventFile);
    }
    for (const auto& [name, target] : c.links) {
      fs::create_symlink(target, fs::path(sandbox.path()) / name);
    }

    const RunResult run = RunIn(sandbox, c.base, kRecordsDay);

    EXPECT_EQ(c.transcript, run.output);
    EXPECT_EQ(0, run.exit_status);
  }
}

// The delete itself meets the loop (a link swapped in after the bulletin was
// written, as the kernel would report it): 75, and the colour bulletin stays.
TEST(BoardFiles, LinkLoopAtTheDeleteIsAnAccessError) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  RunOptions options;
  options.arguments = {"/D:T"};
  options.directory = sandbox.path();
  options.date = kEmptyDay;
  options.preload = {FILE_CALL_SHIM};
  options.environment = {
      {"FILE_CALL_SHIM_FAIL", "unlink:1:" + std::to_string(ELOOP)}};

  const RunResult run = RunWinglore(options);

  EXPECT_EQ(FailedTranscript("T", 3, "PATH/FILE ACCESS ERROR!"), run.output);
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ(ReadFixture("no_records.BBS"), sandbox.ReadFile("T.BBS"));
  EXPECT_EQ(ReadFixture("no_records.CLR"), sandbox.ReadFile("T.CLR"));
}

// DOS's device names are ordinary names on this host: the bulletins are
// files of those names like any other.
TEST(BoardFiles, DeviceNamesOfDosAreOrdinaryFilesHere) {
  for (const char* base : {"NUL", "CON", "AUX", "PRN", "COM1", "LPT1"}) {
    SCOPED_TRACE(base);
    Sandbox sandbox;
    sandbox.WriteFile("WINGLORE.DAT", kEventFile);

    const RunResult run = RunIn(sandbox, base, kRecordsDay);

    EXPECT_EQ(NormalTranscript(base), run.output);
    EXPECT_EQ(kPlainBulletin, sandbox.ReadFile(std::string(base) + ".BBS"));
    EXPECT_EQ(kColourBulletin, sandbox.ReadFile(std::string(base) + ".CLR"));
  }
}

}  // namespace
}  // namespace winglore::test
