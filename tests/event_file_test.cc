// The event file as the built program finds and reads it, in a directory of
// its own with the date fixed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/transcripts.h"

namespace winglore::test {
namespace {

namespace fs = std::filesystem;

// What the plain bulletin shows for an event line and a continuation line.
std::string Shown(const std::string& record) {
  if (record.size() >= 11 && record[10] == 'C') {
    return "     " + record.substr(11, 70);
  }
  return (record.size() > 6 ? record.substr(6, 4) : "") +
         (record.size() > 10 ? record.substr(10, 70) : "");
}

// The day's lines end the plain bulletin, just before its trailer line.
void ExpectPlainBulletinShows(const Sandbox& sandbox,
                              const std::vector<std::string>& records) {
  const std::optional<std::string> bulletin = sandbox.ReadFile("OUT.BBS");
  ASSERT_TRUE(bulletin.has_value()) << "no plain bulletin";
  std::vector<std::string> shown;
  for (const std::string& record : records) shown.push_back(Shown(record));
  EXPECT_TRUE(bulletin->ends_with(Lines(shown) + Lines({"\x05"}))) << *bulletin;
}

// Filler lines of another day, so that `bytes` grows to exactly `size`.
void PadTo(std::string& bytes, std::size_t size) {
  ASSERT_GT(size, bytes.size() + 200);
  while (size - bytes.size() > 200) {
    bytes += "07-05 1999 " + std::string(67, '-') + "\r\n";
  }
  bytes += "07-05 1999 " + std::string(size - bytes.size() - 13, '=') + "\r\n";
  ASSERT_EQ(size, bytes.size());
}

TEST(EventFile, MissingFileEndsTheRunWithFileNotFound) {
  Sandbox sandbox;
  const std::string earlier =
      "\x02"
      "earlier bulletin\r\n";
  sandbox.WriteFile("OUT.BBS", earlier);
  const fs::path bulletin = fs::path(sandbox.path()) / "OUT.BBS";
  const auto long_ago =
      fs::last_write_time(bulletin) - std::chrono::hours(24 * 365);
  fs::last_write_time(bulletin, long_ago);

  const RunResult result = RunIn(sandbox, "OUT");

  EXPECT_EQ(EventFileFailedTranscript("FILE NOT FOUND ERROR!"), result.output);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ(earlier, sandbox.ReadFile("OUT.BBS"));
  EXPECT_EQ(long_ago, fs::last_write_time(bulletin));
  EXPECT_FALSE(sandbox.Exists("OUT.CLR"));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(sandbox.path()),
                             fs::directory_iterator()));
}

TEST(EventFile, FindsTheFileUnderALowerCaseName) {
  Sandbox sandbox;
  const std::string record = "07-04 1910 Found under a lower-case name.";
  sandbox.WriteFile("winglore.dat",
                    "07-03 1909 Not today.\r\n" + record + "\r\n");
  const RunResult result = RunIn(sandbox, "OUT");
  EXPECT_EQ(NormalTranscript("OUT"), result.output);
  ExpectPlainBulletinShows(sandbox, {record});
}

TEST(EventFile, DirectoryOfThatNameGivesPathFileAccessError) {
  Sandbox sandbox;
  sandbox.MakeDirectory("WINGLORE.DAT");
  const RunResult result = RunIn(sandbox, "OUT");
  EXPECT_EQ(EventFileFailedTranscript("PATH/FILE ACCESS ERROR!"),
            result.output);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_FALSE(sandbox.Exists("OUT.BBS"));
  EXPECT_FALSE(sandbox.Exists("OUT.CLR"));
}

TEST(EventFile, UnreadableFileGivesPathFileAccessError) {
  // Root reads any file, so the refusal needs another user.
  if (const auto reason = WhyNoUnprivilegedUser()) GTEST_SKIP() << *reason;
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", "07-04 1910 Hidden.\r\n");
  fs::permissions(fs::path(sandbox.path()) / "WINGLORE.DAT",
                  fs::perms::owner_read | fs::perms::owner_write);
  const RunResult result = RunAsUnprivilegedUserIn(sandbox, "OUT");
  EXPECT_EQ(EventFileFailedTranscript("PATH/FILE ACCESS ERROR!"),
            result.output);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_FALSE(sandbox.Exists("OUT.BBS"));
}

TEST(EventFile, ReadsLinesAcrossTheHostsReadAheadBoundaries) {
  // The file layer reads 64 KiB at a time; lines and line ends that straddle
  // those boundaries come out as anywhere else.
  const std::vector<std::string> records = {
      "07-04 1901 At the very start.",
      "07-04 1902 CR ends the first read-ahead, LF begins the second.",
      "07-04 1903 Spans the second boundary.",
      "07-04 1904 Ends in a lone CR at the third boundary.",
      "07-04 1905 Begins the fourth read-ahead.",
  };
  std::string bytes = records[0] + "\r\n";
  PadTo(bytes, 65535 - records[1].size());
  bytes += records[1] + "\r\n";
  PadTo(bytes, 131072 - 10);
  bytes += records[2] + "\r\n";
  PadTo(bytes, 196607 - records[3].size());
  bytes += records[3] + "\r" + records[4] + "\r\n";
  bytes +=
      "\x1A"
      "07-04 1999 After the end-of-file mark.\r\n";
  ASSERT_EQ('\r', bytes[65535]);
  ASSERT_EQ('\n', bytes[65536]);
  ASSERT_EQ('\r', bytes[196607]);

  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", bytes);
  const RunResult result = RunIn(sandbox, "OUT");
  EXPECT_EQ(NormalTranscript("OUT"), result.output);
  ExpectPlainBulletinShows(sandbox, records);
}

std::vector<std::string> CrLfLinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  const std::string text = bytes.substr(0, bytes.find('\x1A'));
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool LooksLikeDayKey(const std::string& line) {
  const auto digit = [&](std::size_t i) {
    return line[i] >= '0' && line[i] <= '9';
  };
  return line.size() >= 5 && digit(0) && digit(1) && line[2] == '-' &&
         digit(3) && digit(4) && line.compare(0, 5, "02-29") != 0;
}

TEST(EventFile, BundledSampleGivesTheDaysBulletin) {
  const std::string sample_path = SAMPLE_EVENT_FILE;
  std::ifstream in(sample_path, std::ios::binary);
  ASSERT_TRUE(in) << "the bundled sample event file is missing: "
                  << sample_path;
  const std::string sample(std::istreambuf_iterator<char>(in), {});

  // The day of the sample's first event, and every line of that day.
  const std::vector<std::string> lines = CrLfLinesOf(sample);
  std::string key;
  for (const std::string& line : lines) {
    if (LooksLikeDayKey(line)) {
      key = line.substr(0, 5);
      break;
    }
  }
  ASSERT_FALSE(key.empty()) << "no dated line in " << sample_path;
  std::vector<std::string> records;
  for (const std::string& line : lines) {
    if (line.compare(0, 5, key) == 0 && records.size() < 30) {
      records.push_back(line);
    }
  }

  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", sample);
  const RunResult result =
      RunIn(sandbox, "OUT",
            "2026-" + key.substr(0, 2) + "-" + key.substr(3, 2) + " 12:00:00");
  EXPECT_EQ(NormalTranscript("OUT"), result.output);
  ExpectPlainBulletinShows(sandbox, records);
}

// Past January 2038, where a 32-bit clock wraps back to 1901: the day is
// found, through the second where it would wrap and across a midnight after
// it. In the stepping runs the clock moves one second at each reading, and
// the program reads it once for each line it compares.
TEST(EventFile, FindsTheDayAfter2038) {
  const std::vector<std::string> lines = {
      "07-04 2040 A day well after 2038.",
      "01-19 2038 First event of the day a 32-bit clock wraps.",
      "01-19 2038 Second event of that day.",
      "01-20 2038 The day after.",
  };
  struct Case {
    const char* date;
    std::vector<std::string> records;  // those the bulletin shows
  };
  const Case cases[] = {
      {"2040-07-04 12:00:00", {lines[0]}},
      // The first line is read at 03:14:07, the last second a 32-bit clock
      // holds, the second line at 03:14:08.
      {"2038-01-19 03:14:07 i1.0", {lines[1], lines[2]}},
      // The first line is read at 23:59:59, the rest on the next day.
      {"2038-01-19 23:59:59 i1.0", {lines[3]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    Sandbox sandbox;
    sandbox.WriteFile("WINGLORE.DAT", Lines(lines));
    const RunResult result = RunIn(sandbox, "OUT", c.date);
    EXPECT_EQ(NormalTranscript("OUT"), result.output);
    ExpectPlainBulletinShows(sandbox, c.records);
  }
}

}  // namespace
}  // namespace winglore::test
