#include "bulletin/layouts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace winglore {
namespace {

constexpr Masthead kMasthead{"(C) 2026 The WINGLORE Authors",
                             "this SPITFIRE BBS"};
constexpr std::string_view kPlainTrailer = "\x05\r\n";
constexpr std::string_view kColourTrailer = "\x1b[0m\x05\r\n";

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(FIXTURE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

DayTable TableOf(std::initializer_list<std::string_view> records) {
  DayTable table;
  for (std::string_view record : records) table.Add(record);
  return table;
}

struct Bulletins {
  std::string plain;
  std::string colour;
};

// Both layouts rendered into memory, no file involved.
Bulletins WriteBoth(const DayTable& table) {
  StringSink plain;
  StringSink colour;
  RenderPlainBulletin(table, kMasthead, plain);
  RenderColourBulletin(table, kMasthead, colour);
  return {plain.bytes(), colour.bytes()};
}

TEST(Layouts, WriteTheTwoRecordExampleByteForByte) {
  const Bulletins written = WriteBoth(TableOf(
      {"07-04 1910 First event of the day.", "07-04     CIts second line."}));
  EXPECT_EQ(Fixture("two_records.BBS"), written.plain);
  EXPECT_EQ(Fixture("two_records.CLR"), written.colour);
}

TEST(Layouts, WriteOnlyTheFrameOnADayWithoutRecords) {
  const Bulletins written = WriteBoth(DayTable());
  EXPECT_EQ(Fixture("no_records.BBS"), written.plain);
  EXPECT_EQ(Fixture("no_records.CLR"), written.colour);
}

// Each record between the frame lines of an empty day's bulletin.
TEST(Layouts, LayEachRecordOutAsOneLine) {
  const std::string plain_frame = Fixture("no_records.BBS");
  const std::string colour_frame = Fixture("no_records.CLR");
  const std::string plain_head =
      plain_frame.substr(0, plain_frame.size() - kPlainTrailer.size());
  const std::string colour_head =
      colour_frame.substr(0, colour_frame.size() - kColourTrailer.size());
  const std::string seventy(70, 'x');
  const std::string long_event = "07-04 1927 " + seventy + "TAIL";
  const std::string long_continuation = "07-04     C" + seventy + "TAIL";
  struct Case {
    std::string record;
    std::string plain_line;
    std::string colour_line;
  };
  const Case cases[] = {
      // Six characters or fewer: no year, no text.
      {"07-04 ", "", "\x1b[0m\x1b[34m\x1b[1m\x1b[36m"},
      // Ten characters: the year alone.
      {"07-04 1910", "1910", "\x1b[0m\x1b[34m1910\x1b[1m\x1b[36m"},
      // The event text starts at column 11 and ends with column 80.
      {long_event, "1927 " + seventy.substr(0, 69),
       "\x1b[0m\x1b[34m1927\x1b[1m\x1b[36m " + seventy.substr(0, 69)},
      // The continuation text starts at column 12 and ends with column 81.
      {long_continuation, "     " + seventy, "     \x1b[1m\x1b[36m" + seventy},
      {"07-04     C", "     ", "     \x1b[1m\x1b[36m"},
      // A lower-case c is event text, not a continuation mark.
      {"07-04 1910 cargo", "1910 cargo",
       "\x1b[0m\x1b[34m1910\x1b[1m\x1b[36m cargo"},
      {"07-04 1910Cx", "     x", "     \x1b[1m\x1b[36mx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const Bulletins written = WriteBoth(TableOf({c.record}));
    EXPECT_EQ(plain_head + c.plain_line + "\r\n" + std::string(kPlainTrailer),
              written.plain);
    EXPECT_EQ(
        colour_head + c.colour_line + "\r\n" + std::string(kColourTrailer),
        written.colour);
  }
}

TEST(Layouts, KeepTheLongestColourLineWhole) {
  const std::string record = "07-04 1927 " + std::string(70, 'y');
  const Bulletins written = WriteBoth(TableOf({record}));
  const std::size_t start = written.colour.find("\x1b[0m\x1b[34m1927");
  ASSERT_NE(std::string::npos, start);
  const std::size_t end = written.colour.find("\r\n", start);
  EXPECT_EQ(92u, end - start);
  EXPECT_EQ(std::string::npos,
            written.colour.substr(start, 92).find_first_of("\r\n"));
}

TEST(Layouts, KeepSlotOrderAndEndOnTheTrailer) {
  const Bulletins written = WriteBoth(TableOf(
      {"07-04     Corphan continuation", "07-04 1903 b", "07-04 1801 a"}));
  const std::string plain_frame = Fixture("no_records.BBS");
  EXPECT_EQ(plain_frame.substr(0, plain_frame.size() - 3) +
                "     orphan continuation\r\n1903 b\r\n1801 a\r\n\x05\r\n",
            written.plain);
  EXPECT_TRUE(
      written.colour.ends_with("1801\x1b[1m\x1b[36m a\r\n\x1b[0m\x05\r\n"));
}

}  // namespace
}  // namespace winglore
