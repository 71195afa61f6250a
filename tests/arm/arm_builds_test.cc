// The arm64 and armhf builds run under qemu-user beside this build's
// program, each with its own processor's libfaketime: on the sample event
// file for twelve days through the year, and on event files whose lines of
// the day straddle every 512-byte block and every 64 KiB read-ahead of the
// reader, their transcript and both bulletins are this build's, byte for
// byte. Not a ctest of this build: tools/run-arm-tests runs it once both ARM
// builds are made.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/program_runner.h"

namespace winglore::test {
namespace {

namespace fs = std::filesystem;

// A build for another processor, as its toolchain file and the tests of
// that build run it.
struct ArmBuild {
  const char* name;            // Debian's name for the processor
  const char* folder;          // the build's folder in the source tree
  const char* emulator;        // qemu-user for the processor
  const char* multiarch;       // where Debian keeps its libraries
  bool has_time64_clock_shim;  // a 32-bit build's clock calls need it
};

constexpr ArmBuild kArmBuilds[] = {
    {"arm64", "build-arm64", "qemu-aarch64", "aarch64-linux-gnu", false},
    {"armhf", "build-armhf", "qemu-arm", "arm-linux-gnueabihf", true},
};

// What a sysop sees of a run: the transcript and both bulletins (absent on
// an empty day).
struct Outcome {
  std::string transcript;
  std::optional<std::string> plain;
  std::optional<std::string> colour;
};

std::string BuildFolder(const ArmBuild& build) {
  return std::string(SOURCE_DIR) + "/" + build.folder;
}

// Runs `build`'s program, or this build's when there is none, with
// /D:TODAY on `event_file` at `date`.
Outcome RunOn(const ArmBuild* build, const std::string& event_file,
              const std::string& date) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", event_file);
  RunOptions options;
  options.directory = sandbox.path();
  options.date = date;
  RunResult run;
  if (build == nullptr) {
    options.arguments = {"/D:TODAY"};
    run = RunWinglore(options);
  } else {
    std::string preloads = "LD_PRELOAD=";
    if (build->has_time64_clock_shim) {
      preloads += BuildFolder(*build) + "/libtime64_clock_shim.so:";
    }
    preloads += std::string("/usr/lib/") + build->multiarch +
                "/faketime/libfaketime.so.1";
    options.preload_faketime = false;
    run = RunCommand({build->emulator, "-E", preloads,
                      BuildFolder(*build) + "/winglore", "/D:TODAY"},
                     options);
  }
  EXPECT_EQ(0, run.exit_status);
  return {run.output, sandbox.ReadFile("TODAY.BBS"),
          sandbox.ReadFile("TODAY.CLR")};
}

// Every ARM build's outcome is this build's, which is returned.
Outcome ExpectTheSameEverywhere(const std::string& event_file,
                                const std::string& date) {
  const Outcome reference = RunOn(nullptr, event_file, date);
  for (const ArmBuild& build : kArmBuilds) {
    SCOPED_TRACE(build.name);
    const Outcome outcome = RunOn(&build, event_file, date);
    EXPECT_EQ(reference.transcript, outcome.transcript);
    EXPECT_EQ(reference.plain, outcome.plain);
    EXPECT_EQ(reference.colour, outcome.colour);
  }
  return reference;
}

class ArmBuilds : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const ArmBuild& build : kArmBuilds) {
      const std::string program = BuildFolder(build) + "/winglore";
      ASSERT_TRUE(fs::exists(program))
          << program << " is missing: cmake --workflow --preset " << build.name;
    }
  }
};

TEST_F(ArmBuilds, AgreeOnTheSampleThroughTheYear) {
  std::ifstream in(SAMPLE_EVENT_FILE, std::ios::binary);
  ASSERT_TRUE(in) << SAMPLE_EVENT_FILE;
  const std::string sample(std::istreambuf_iterator<char>(in), {});
  const char* const dates[] = {
      "2026-01-01 00:00:01", "2028-02-29 12:00:00", "2026-03-15 12:00:00",
      "2026-04-30 12:00:00", "2026-05-31 12:00:00", "2026-06-21 12:00:00",
      "2026-07-04 12:00:00", "2026-08-31 12:00:00", "2026-09-30 12:00:00",
      "2026-10-15 12:00:00", "2026-11-30 12:00:00", "2026-12-31 23:59:58",
  };
  for (const char* date : dates) {
    SCOPED_TRACE(date);
    ExpectTheSameEverywhere(sample, date);
  }
}

// A small fixed generator, so every run makes the same files.
class Bytes {
 public:
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  // Any byte a description may hold: printable ASCII, the high half, and
  // control bytes other than the line ends and the end-of-file mark.
  char DescriptionByte() {
    for (;;) {
      const auto byte = static_cast<unsigned char>(Next() % 255 + 1);
      if (byte != '\r' && byte != '\n' && byte != 0x1a) {
        return static_cast<char>(byte);
      }
    }
  }

 private:
  std::uint32_t state_ = 20260704;
};

constexpr std::size_t kBlock = 512;
constexpr std::size_t kReadAhead = 64 * 1024;
// Three read-aheads and some blocks more.
constexpr std::size_t kFileSize = 3 * kReadAhead + 8 * kBlock;
// The blocks' boundaries go round the files in turn: each file then has
// fewer lines of the day than the 30 a bulletin holds.
constexpr std::size_t kFiles = 16;

// A line of the day, CR LF included, of `length` bytes (13 or more): an
// event or now and then a continuation line.
std::string DayLine(Bytes& bytes, std::size_t length) {
  std::string line = bytes.Next() % 5 == 0 ? "07-04      C" : "07-04 1927 ";
  while (line.size() < length - 2) line += bytes.DescriptionByte();
  return line + "\r\n";
}

// Lines of another day filling exactly `size` bytes (13 or more).
std::string FillerLines(Bytes& bytes, std::size_t size) {
  std::string lines;
  while (size - lines.size() > 113) {
    const std::size_t length = 13 + bytes.Next() % 88;
    std::string line = "12-25 1903 ";
    while (line.size() < length - 2) line += bytes.DescriptionByte();
    lines += line + "\r\n";
  }
  std::string line = "12-25 1903 ";
  while (line.size() < size - lines.size() - 2) line += '=';
  return lines + line + "\r\n";
}

// Event file `index`: a line of the day across each of its boundaries,
// split there after a different number of its bytes each time (between the
// CR and the LF too), other days' lines between.
std::string BoundaryFile(std::size_t index) {
  Bytes bytes;
  for (std::size_t skip = 0; skip < index; ++skip) bytes.Next();
  std::string file;
  for (std::size_t boundary = (index + 1) * kBlock; boundary < kFileSize;
       boundary += kFiles * kBlock) {
    const std::size_t length = 13 + bytes.Next() % 110;
    const std::size_t before = 1 + bytes.Next() % length;
    file += FillerLines(bytes, boundary - before - file.size());
    file += DayLine(bytes, length);
  }
  return file + FillerLines(bytes, kFileSize - file.size());
}

TEST_F(ArmBuilds, AgreeOnLinesAcrossEveryBlockAndReadAhead) {
  for (std::size_t index = 0; index < kFiles; ++index) {
    SCOPED_TRACE("event file " + std::to_string(index));
    const Outcome reference =
        ExpectTheSameEverywhere(BoundaryFile(index), "2026-07-04 12:00:00");
    EXPECT_TRUE(reference.plain.has_value()) << "no lines of the day shown";
  }
}

}  // namespace
}  // namespace winglore::test
