// Faults of the real file system while the bulletins are written or deleted:
// bad names, missing directories, refused access, a read-only and a full file
// system. Each run must still end with status 0, tell the fault on the
// console, and leave the files as far as it got.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/transcripts.h"

namespace winglore::test {
namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::string>;

constexpr char kEventFile[] =
    "07-04 1910 First event of the day.\r\n"
    "07-04     CIts second line.\r\n";
// Nothing for 4 July, the date of every run here.
constexpr char kEmptyDayEventFile[] = "07-05 1911 Another day's event.\r\n";

// What each bulletin holds for kEventFile.
const std::string kPlainBulletin = ReadFixture("two_records.BBS");

// What each bulletin holds on a day without records: its frame alone.
const std::string kEmptyPlainBulletin = ReadFixture("no_records.BBS");
const std::string kEmptyColourBulletin = ReadFixture("no_records.CLR");

// The exit status by which a script's setup says it could not mount
// ("exit 77" in the scripts below).
constexpr int kCannotMount = 77;

// Runs `setup`, the program with `base`, then `collect`, all in one mount
// namespace of their own, so every mount vanishes with it; `collect` copies
// out what the mounted file systems hold. Only the program writes to
// standard output.
RunResult RunWithMounts(const Sandbox& sandbox, const std::string& setup,
                        const std::string& base, const std::string& collect) {
  const std::string script = "{\n" + setup + "\n} >/dev/null\n" +
                             "\"$@\"\nstatus=$?\n" + "{\n" + collect +
                             "\n} >/dev/null || exit 98\nexit $status\n";
  RunOptions options;
  options.directory = sandbox.path();
  std::vector<std::string> argv = {"unshare", "--mount", "sh",
                                   "-c",      script,    "sh"};
  const std::vector<std::string> program = Preloaded(WingloreBinary());
  argv.insert(argv.end(), program.begin(), program.end());
  argv.push_back("/D:" + base);
  return RunCommand(argv, options);
}

void SetMode(const Sandbox& sandbox, const std::string& name, fs::perms mode) {
  fs::permissions(fs::path(sandbox.path()) / name, mode);
}

// A name the program cannot use, or a place it cannot reach, stops the run at
// the plain bulletin: no file is made anywhere, the colour bulletin is never
// tried, and the cleanup never runs, though the day has no records.
TEST(FileFaults, StopsAtAPlainBulletinItCannotCreate) {
  struct Case {
    std::string base;
    std::string message;
  };
  const Case cases[] = {
      {"BLT\\", "BAD FILE NAME ERROR!"},
      {"BLT/", "BAD FILE NAME ERROR!"},
      {"BLT\\TODAY.TXT", "BAD FILE NAME ERROR!"},
      {"BLT\\TODAYNEWS", "BAD FILE NAME ERROR!"},  // nine characters
      {"BLT\\TOD*Y", "BAD FILE NAME ERROR!"},
      {"BLT\\TOD?Y", "BAD FILE NAME ERROR!"},
      {"BLT\\TO+DAY", "BAD FILE NAME ERROR!"},
      // A directory name longer than the host allows.
      {std::string(300, 'A') + "\\TODAY", "BAD FILE NAME ERROR!"},
      // The name is checked before the drive letter is looked at.
      {"C:\\TODAY.TXT", "BAD FILE NAME ERROR!"},
      // A drive letter names no drive here, and must not become part of a
      // file name in the current directory either.
      {"C:\\BBS\\X", "DEVICE UNAVAILABLE ERROR!"},
      {"Q:AVIATION", "DEVICE UNAVAILABLE ERROR!"},
      {"NOWHERE\\TODAY", "PATH NOT FOUND ERROR!"},
      {"BLT\\NOWHERE\\TODAY", "PATH NOT FOUND ERROR!"},
      {"WINGLORE.DAT\\TODAY", "PATH NOT FOUND ERROR!"},  // a file, no directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    Sandbox sandbox;
    sandbox.WriteFile("WINGLORE.DAT", kEmptyDayEventFile);
    sandbox.MakeDirectory("BLT");

    const RunResult run = RunIn(sandbox, c.base);

    EXPECT_EQ(FailedTranscript(c.base, 1, c.message), run.output);
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ((Files{"BLT", "WINGLORE.DAT"}), sandbox.ListFiles());
  }
}

TEST(FileFaults, StopsAtADirectoryWhereThePlainBulletinGoes) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  sandbox.MakeDirectory("BLT/TODAY.BBS");
  sandbox.WriteFile("BLT/TODAY.CLR", "an earlier colour bulletin");

  const RunResult run = RunIn(sandbox, "BLT\\TODAY");

  EXPECT_EQ(FailedTranscript("BLT\\TODAY", 1, "PATH/FILE ACCESS ERROR!"),
            run.output);
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ((Files{"TODAY.BBS", "TODAY.CLR"}), sandbox.ListFiles("BLT"));
  EXPECT_EQ("an earlier colour bulletin", sandbox.ReadFile("BLT/TODAY.CLR"));
}

TEST(FileFaults, StopsAtAReadOnlyPlainBulletin) {
  if (const auto reason = WhyNoUnprivilegedUser()) GTEST_SKIP() << *reason;
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  sandbox.WriteFile("BLT/TODAY.BBS", "an earlier plain bulletin");
  sandbox.WriteFile("BLT/TODAY.CLR", "an earlier colour bulletin");
  // Only the plain bulletin's own mode stands in the way: the directory and
  // the colour bulletin are open to anyone.
  SetMode(sandbox, "BLT", fs::perms::all);
  SetMode(
      sandbox, "BLT/TODAY.BBS",
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  SetMode(sandbox, "BLT/TODAY.CLR",
          fs::perms::owner_read | fs::perms::owner_write |
              fs::perms::group_read | fs::perms::group_write |
              fs::perms::others_read | fs::perms::others_write);

  const RunResult run = RunAsUnprivilegedUserIn(sandbox, "BLT\\TODAY");

  EXPECT_EQ(FailedTranscript("BLT\\TODAY", 1, "PATH/FILE ACCESS ERROR!"),
            run.output);
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ((Files{"TODAY.BBS", "TODAY.CLR"}), sandbox.ListFiles("BLT"));
  EXPECT_EQ("an earlier plain bulletin", sandbox.ReadFile("BLT/TODAY.BBS"));
  EXPECT_EQ("an earlier colour bulletin", sandbox.ReadFile("BLT/TODAY.CLR"));
}

// The bulletins may be rewritten but not removed, since their directory is
// closed to the user: the plain bulletin's deletion fails, and the colour
// bulletin stays as written.
TEST(FileFaults, StopsAtARefusedDeletionOnAnEmptyDay) {
  if (const auto reason = WhyNoUnprivilegedUser()) GTEST_SKIP() << *reason;
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEmptyDayEventFile);
  sandbox.WriteFile("BLT/TODAY.BBS", "an earlier plain bulletin");
  sandbox.WriteFile("BLT/TODAY.CLR", "an earlier colour bulletin");
  const fs::perms writable_by_all =
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
      fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
  SetMode(sandbox, "BLT/TODAY.BBS", writable_by_all);
  SetMode(sandbox, "BLT/TODAY.CLR", writable_by_all);
  SetMode(sandbox, "BLT",
          fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
              fs::perms::others_read | fs::perms::others_exec);

  const RunResult run = RunAsUnprivilegedUserIn(sandbox, "BLT\\TODAY");

  EXPECT_EQ(FailedTranscript("BLT\\TODAY", 3, "PATH/FILE ACCESS ERROR!"),
            run.output);
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ((Files{"TODAY.BBS", "TODAY.CLR"}), sandbox.ListFiles("BLT"));
  EXPECT_EQ(kEmptyPlainBulletin, sandbox.ReadFile("BLT/TODAY.BBS"));
  EXPECT_EQ(kEmptyColourBulletin, sandbox.ReadFile("BLT/TODAY.CLR"));
}

// A bulletin without any write bit counts as read-only whoever runs the
// program, root included, on a day with records as on a day without: the
// run stops at it, and both bulletins stay as they were.
TEST(FileFaults, LeavesABulletinWithoutWriteBitsAsItWas) {
  for (const char* event_file : {kEventFile, kEmptyDayEventFile}) {
    SCOPED_TRACE(event_file);
    Sandbox sandbox;
    sandbox.WriteFile("WINGLORE.DAT", event_file);
    sandbox.WriteFile("T.BBS", "an earlier plain bulletin");
    sandbox.WriteFile("T.CLR", "an earlier colour bulletin");
    SetMode(
        sandbox, "T.BBS",
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const RunResult run = RunIn(sandbox, "T");

    EXPECT_EQ(FailedTranscript("T", 1, "PATH/FILE ACCESS ERROR!"), run.output);
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ("an earlier plain bulletin", sandbox.ReadFile("T.BBS"));
    EXPECT_EQ("an earlier colour bulletin", sandbox.ReadFile("T.CLR"));
  }
}

// A bulletin name that is a symbolic link to nothing is followed as the
// shell's > follows it: the link's target is made and written, and the link
// stays. A target in a directory that is not there is a path not found.
TEST(FileFaults, FollowsALinkToNothingAsTheShellDoes) {
  struct Case {
    std::string target;
    std::string transcript;
  };
  const Case cases[] = {
      {"KEPT/NEW.BBS", NormalTranscript("T")},
      {"GONE/NEW.BBS", FailedTranscript("T", 1, "PATH NOT FOUND ERROR!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Sandbox sandbox;
    sandbox.WriteFile("WINGLORE.DAT", kEventFile);
    sandbox.MakeDirectory("KEPT");
    fs::create_symlink(c.target, fs::path(sandbox.path()) / "T.BBS");

    const RunResult run = RunIn(sandbox, "T");

    EXPECT_EQ(c.transcript, run.output);
    EXPECT_EQ(0, run.exit_status);
    EXPECT_TRUE(fs::is_symlink(fs::path(sandbox.path()) / "T.BBS"));
    EXPECT_EQ(c.target, fs::read_symlink(fs::path(sandbox.path()) / "T.BBS"));
    if (c.target.starts_with("KEPT/")) {
      EXPECT_EQ(kPlainBulletin, sandbox.ReadFile(c.target));
    } else {
      EXPECT_EQ((Files{"KEPT", "T.BBS", "WINGLORE.DAT"}), sandbox.ListFiles());
    }
  }
}

// Twelve records of the full 80 columns: a plain bulletin of about a
// kilobyte, in two hand-overs.
std::string TwelveRecordDay() {
  std::string file;
  for (int i = 0; i < 12; ++i) {
    std::string line = "07-04 " + std::to_string(1900 + i) + " Event " +
                       std::to_string(i) + " of the day ";
    line.resize(80, '.');
    file += line + "\r\n";
  }
  return file;
}

// A file-size limit (ulimit -f) is a full disk: the kernel's signal must
// not end the run, and the write it refuses is a disk full, whether or not
// the caller already ignores the signal. The plain bulletin keeps exactly
// the bytes the limit let it have.
TEST(FileFaults, FileSizeLimitIsAFullDisk) {
  constexpr std::size_t kLimit = 1000;
  for (const bool caller_ignores_signal : {false, true}) {
    SCOPED_TRACE(caller_ignores_signal ? "signal ignored by the caller"
                                       : "signal as the kernel sends it");
    Sandbox sandbox;
    sandbox.WriteFile("WINGLORE.DAT", TwelveRecordDay());
    sandbox.MakeDirectory("ROOMY");
    ASSERT_EQ(0, RunIn(sandbox, "ROOMY\\T").exit_status);
    const std::string plain = sandbox.ReadFile("ROOMY/T.BBS").value_or("");
    ASSERT_GT(plain.size(), kLimit);

    RunOptions options;
    options.arguments = {"/D:T"};
    options.directory = sandbox.path();
    options.limits = {{RLIMIT_FSIZE, kLimit}};
    options.ignore_file_size_signal = caller_ignores_signal;
    const RunResult run = RunWinglore(options);

    EXPECT_EQ(FailedTranscript("T", 1, "DISK FULL ERROR!"), run.output);
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ(plain.substr(0, kLimit), sandbox.ReadFile("T.BBS"));
    EXPECT_FALSE(sandbox.Exists("T.CLR"));
  }
}

TEST(FileFaults, StopsAtAReadOnlyFileSystem) {
  if (!CanMount()) GTEST_SKIP() << "mounting a tmpfs needs root";
  struct Case {
    const char* what;
    Files earlier;  // bulletins already on the file system
  };
  const Case cases[] = {
      {"a directory without bulletins", {}},
      {"bulletins of an earlier run", {"TODAY.BBS", "TODAY.CLR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    sandbox.WriteFile("WINGLORE.DAT", kEventFile);
    sandbox.MakeDirectory("DISK");
    sandbox.MakeDirectory("earlier");
    for (const std::string& name : c.earlier) {
      sandbox.WriteFile("earlier/" + name, "earlier " + name);
    }

    const RunResult run =
        RunWithMounts(sandbox,
                      "mount -t tmpfs -o size=64k tmpfs DISK || exit 77\n"
                      "mkdir DISK/BLT && cp -a earlier/. DISK/BLT/ || exit 99\n"
                      "mount -o remount,ro DISK || exit 99",
                      "DISK\\BLT\\TODAY", "cp -a DISK/BLT kept");
    if (run.exit_status == kCannotMount) GTEST_SKIP() << "cannot mount a tmpfs";

    EXPECT_EQ(
        FailedTranscript("DISK\\BLT\\TODAY", 1, "PERMISSION DENIED ERROR!"),
        run.output);
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ(c.earlier, sandbox.ListFiles("kept"));
    for (const std::string& name : c.earlier) {
      EXPECT_EQ("earlier " + name, sandbox.ReadFile("kept/" + name));
    }
  }
}

// Thirty event lines of 74 characters: a plain bulletin of under 2.5 KB and
// a colour bulletin of nearly 3 KB.
std::string FullDayEventFile() {
  std::string file;
  for (int i = 0; i < 30; ++i) {
    std::string text = "Event " + std::to_string(100 + i) + " of a full day ";
    text.resize(69, '.');
    file += "07-04 " + std::to_string(1900 + i) + " " + text + "\r\n";
  }
  return file;
}

// A file system mounted over DISK that the setup filled so that exactly
// `free_units` allocation units of `unit` bytes are left, in room that the
// bulletins' directory DISK/BLT needs no more of.
struct FullDisk {
  std::string setup;
  std::size_t unit;
  std::size_t free_units;
};

// Both bulletins on a roomy disk first, for comparison; then the same run on
// the full disk, which the plain bulletin fits and the colour bulletin
// overflows.
void ExpectDiskFullInTheColourBulletin(const FullDisk& disk) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", FullDayEventFile());
  sandbox.MakeDirectory("ROOMY");
  sandbox.MakeDirectory("DISK");
  const RunResult roomy_run = RunIn(sandbox, "ROOMY\\TODAY");
  ASSERT_EQ(0, roomy_run.exit_status);
  const std::string plain = sandbox.ReadFile("ROOMY/TODAY.BBS").value_or("");
  const std::string colour = sandbox.ReadFile("ROOMY/TODAY.CLR").value_or("");
  const std::size_t plain_units = (plain.size() + disk.unit - 1) / disk.unit;
  ASSERT_LE(plain_units, disk.free_units) << "the plain bulletin must fit";
  const std::size_t colour_kept = (disk.free_units - plain_units) * disk.unit;
  ASSERT_LT(colour_kept, colour.size()) << "the colour bulletin must not fit";

  const RunResult run = RunWithMounts(sandbox, disk.setup, "DISK\\BLT\\TODAY",
                                      "cp -a DISK/BLT kept");
  if (run.exit_status == kCannotMount) {
    GTEST_SKIP() << "cannot make the small file system";
  }

  EXPECT_EQ(FailedTranscript("DISK\\BLT\\TODAY", 2, "DISK FULL ERROR!"),
            run.output);
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ((Files{"TODAY.BBS", "TODAY.CLR"}), sandbox.ListFiles("kept"));
  EXPECT_EQ(plain, sandbox.ReadFile("kept/TODAY.BBS"));
  EXPECT_EQ(colour.substr(0, colour_kept), sandbox.ReadFile("kept/TODAY.CLR"));
}

// A tmpfs hands out whole pages, so after the plain bulletin's page the
// colour bulletin gets nothing at all.
TEST(FileFaults, FullTmpfsLeavesThePlainBulletinComplete) {
  if (!CanMount()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  ExpectDiskFullInTheColourBulletin({TmpfsWithOnePageLeft("DISK"), page, 1});
}

// With 1 KiB blocks the colour bulletin gets two blocks before the disk is
// full, and keeps exactly them: four of its 512-byte buffers.
TEST(FileFaults, FullDiskKeepsEveryBlockTheColourBulletinGot) {
  if (!CanMount()) GTEST_SKIP() << "mounting needs root";
  ExpectDiskFullInTheColourBulletin(
      {"truncate -s 256K disk.img || exit 99\n"
       "mkfs.ext2 -F -q -b 1024 -m 0 -N 32 disk.img || exit 77\n"
       "mount -o loop disk.img DISK || exit 77\n"
       "mkdir DISK/BLT || exit 99\n"
       "for spare in 1 2 3 4 5; do\n"
       "  head -c 1024 /dev/zero >DISK/spare$spare || exit 99\n"
       "done\n"
       "dd if=/dev/zero of=DISK/filler bs=1024 2>/dev/null\n"
       "rm DISK/spare* || exit 99",
       1024, 5});
}

}  // namespace
}  // namespace winglore::test
