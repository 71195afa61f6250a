#include "events/line_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "errors/failure.h"
#include "support/fake_host.h"
#include "support/raised_code.h"

namespace winglore {

// A search by its name, in the test names and in failures.
void PrintTo(LineReader::Search search, std::ostream* out) {
  *out << (search == LineReader::Search::kNative ? "Native" : "Portable");
}

namespace {

using test::FakeHost;

using namespace std::string_literals;  // for byte strings holding NUL

constexpr char kFileName[] = "WINGLORE.DAT";

// Every test runs on both searches for control bytes: the one this build's
// target ships, and the portable loop that the other targets ship.
class LineReaderTest : public ::testing::TestWithParam<LineReader::Search> {
 protected:
  // Every line of `bytes`, read the way LoadDayTable reads: AtEnd before
  // each ReadLine.
  std::vector<std::string> ReadAllLines(const std::string& bytes) const {
    FakeHost host;
    host.files[kFileName] = bytes;
    LineReader reader(host, GetParam());
    reader.Open(kFileName);
    std::vector<std::string> lines;
    while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
    reader.Close();
    return lines;
  }
};

INSTANTIATE_TEST_SUITE_P(
    Search, LineReaderTest,
    ::testing::Values(LineReader::Search::kNative,
                      LineReader::Search::kPortable),
    [](const ::testing::TestParamInfo<LineReader::Search>& search) {
      return ::testing::PrintToString(search.param);
    });

TEST_P(LineReaderTest, SplitsBytesIntoLines) {
  struct Case {
    const char* why;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF ends a line and belongs to neither line",
       "07-04 1910 A\r\n07-05 1911 B\r\n",
       {"07-04 1910 A", "07-05 1911 B"}},
      {"a lone CR ends a line; the next byte begins the next",
       "ab\rcd\r\nef",
       {"ab", "cd", "ef"}},
      {"a CR right after a line-ending CR is an empty line",
       "a\r\r\nb",
       {"a", "", "b"}},
      {"LF-only line ends: one line holding them all",
       "07-04 a\n07-05 b\n07-06 c\n",
       {"07-04 a\n07-05 b\n07-06 c\n"}},
      {"LF then CR inside a line: both are text, the line goes on",
       "ab\n\rcd\r\nef\r\n",
       {"ab\n\rcd", "ef"}},
      {"a CR after a run of text LFs is text too",
       "a\n\n\rb\r\nc",
       {"a\n\n\rb", "c"}},
      {"only the CR right after the LF is text; the next one ends the line",
       "a\n\r\rb",
       {"a\n\r", "b"}},
      {"an LF after a complete CR LF is text of the next line",
       "a\r\n\nb\r\n",
       {"a", "\nb"}},
      {"LF CR LF inside a line: the CR is text, so the LF after it is too",
       "a\n\r\nb\r\nc",
       {"a\n\r\nb", "c"}},
      {"a NUL between a text LF and a CR leaves the CR text",
       "a\n\0\rb\r\n"s,
       {"a\n\rb"}},
      {"0x1A mid-line ends the line and the file",
       "ab\r\ncd\x1A"
       "ef\r\ngh\r\n",
       {"ab", "cd"}},
      {"0x1A right after the last CR LF adds no line", "ab\r\n\x1A", {"ab"}},
      {"nothing after 0x1A is read, not even more lines",
       "ab\r\n\x1A"
       "cd\r\nef\r\n",
       {"ab"}},
      {"0x1A right after a CR ends the line there", "ab\r\x1A\n", {"ab"}},
      {"a trailing CR after the last CR LF gives one more, empty, line",
       "ab\r\n\r",
       {"ab", ""}},
      {"NUL is dropped", "a\0b\0\r\n\0c"s, {"ab", "c"}},
      {"NUL inside the first five columns is dropped as well",
       "07\0-04 1910 X\r\n"s,
       {"07-04 1910 X"}},
      {"empty file", "", {}},
      {"first byte 0x1A",
       "\x1A"
       "07-04 1910 X\r\n",
       {}},
      {"a last line without a line end is delivered", "ab\r\ncd", {"ab", "cd"}},
      {"blanks, quotes, commas, tabs and high bytes are kept exactly",
       "  a, \"b\"\t \xFF\x80  \r\n",
       {"  a, \"b\"\t \xFF\x80  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.lines, ReadAllLines(c.bytes));
  }
}

TEST_P(LineReaderTest, SplitsLinesAcrossBlockBoundaries) {
  // The reader takes 512 bytes at a time; a line end, or the text-LF rule,
  // must not care where a block stops.
  const std::string x511(511, 'x');
  const std::string x510(510, 'x');
  struct Case {
    const char* why;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR at byte 511, LF at 512", x511 + "\r\nnext\r\n", {x511, "next"}},
      {"CR at byte 511, next line's first byte at 512",
       x511 + "\rnext",
       {x511, "next"}},
      {"CR LF ends the block exactly", x510 + "\r\nnext", {x510, "next"}},
      {"text LF at byte 511, CR at 512 is text",
       x511 + "\n\rnext\r\n",
       {x511 + "\n\rnext"}},
      {"0x1A at byte 512",
       x510 + "\r\n\x1A"
              "next\r\n",
       {x510}},
      {"a line over several blocks",
       std::string(1500, 'y') + "\r\nz",
       {std::string(1500, 'y'), "z"}},
      {"a line begun in one block ends with the next block's last byte",
       "ab\r\n" + std::string(1019, 'y') + "\r\nz",
       {"ab", std::string(1019, 'y'), "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.lines, ReadAllLines(c.bytes));
  }
}

TEST_P(LineReaderTest, DeliversLinesUpTo32766Characters) {
  const std::string longest(32766, 'x');
  EXPECT_EQ((std::vector<std::string>{longest, "next"}),
            ReadAllLines(longest + "\r\nnext"));
  // A dropped NUL is no character, so it does not bring the line to the limit.
  EXPECT_EQ((std::vector<std::string>{longest}), ReadAllLines(longest + "\0"s));
}

TEST_P(LineReaderTest, RaisesCode5ForALineOf32767Characters) {
  for (const std::string& bytes :
       {std::string(32767, 'x'), std::string(32767, 'x') + "\r\n",
        "short\r\n" + std::string(40000, 'x')}) {
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(5, test::RaisedCode([&] { ReadAllLines(bytes); }));
  }
}

TEST_P(LineReaderTest, StaysAtItsEndWithoutReadingFurther) {
  // A read armed to fail shows whether the reader goes back to the file once
  // it has met its end.
  for (const std::string& bytes : {"ab\r\n"s,
                                   "ab\x1A"
                                   "cd"s}) {
    SCOPED_TRACE(bytes);
    FakeHost host;
    host.files[kFileName] = bytes;
    LineReader reader(host, GetParam());
    reader.Open(kFileName);
    ASSERT_FALSE(reader.AtEnd());
    EXPECT_EQ("ab", reader.ReadLine());
    ASSERT_TRUE(reader.AtEnd());
    host.ArmFailure(FakeHost::Call::kRead, test::kReadFault);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_TRUE(reader.AtEnd());
    reader.Close();
  }
}

TEST_P(LineReaderTest, RaisesCode62WhenReadAtItsEnd) {
  FakeHost host;
  host.files[kFileName] =
      "\x1A"
      "ab\r\n";
  LineReader reader(host, GetParam());
  reader.Open(kFileName);
  ASSERT_TRUE(reader.AtEnd());
  EXPECT_EQ(62, test::RaisedCode([&] { reader.ReadLine(); }));
}

TEST_P(LineReaderTest, PassesReadFailuresOn) {
  FakeHost host;
  host.files[kFileName] = "ab\r\n";
  LineReader reader(host, GetParam());
  reader.Open(kFileName);
  host.ArmFailure(FakeHost::Call::kRead, test::kReadFault);
  EXPECT_EQ(57, test::RaisedCode([&] { reader.AtEnd(); }));
}

// The reading rules, one byte at a time and nothing else: what the reader
// must give whatever it does to be fast.
std::vector<std::string> ReferenceLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  const auto at_end = [&] { return at == bytes.size() || bytes[at] == '\x1A'; };
  while (!at_end()) {
    std::string line;
    bool follows_text_lf = false;
    while (!at_end()) {
      const char c = bytes[at++];
      if (c == '\0') continue;
      if (c == '\r' && !follows_text_lf) {
        if (!at_end() && bytes[at] == '\n') ++at;
        break;
      }
      line += c;
      follows_text_lf = c == '\n';
    }
    lines.push_back(line);
  }
  return lines;
}

// Every byte with a rule of its own at every place around the reader's
// 512-byte block boundaries, and lines that span two or three blocks.
TEST_P(LineReaderTest, GivesTheSameLinesWhereverTheBlocksBreak) {
  // Byte strings: a plain literal would end at its NUL.
  const std::string specials[] = {"\r\n"s,   "\r"s,     "\n"s,
                                  "\n\r"s,   "\0"s,     "\r\0\n"s,
                                  "\n\0\r"s, "\r\r\n"s, "\x1A"s};
  for (const std::string& special : specials) {
    for (std::size_t place = 490; place <= 530; ++place) {
      for (std::size_t line_length : {7u, 60u, 700u}) {
        std::string bytes;
        while (bytes.size() < place) {
          bytes += "07-04 1910 " + std::string(line_length, 'x') + "\r\n";
        }
        bytes.resize(place);
        bytes += special + "07-04 after" + special + "tail\r\n07-05 end";
        SCOPED_TRACE(::testing::Message()
                     << "special " << static_cast<int>(special[0]) << ","
                     << special.size() << " at " << place << ", lines of "
                     << line_length);
        ASSERT_EQ(ReferenceLines(bytes), ReadAllLines(bytes));
      }
    }
  }
}

// Files of random bytes, mostly plain text with every byte the search looks
// at closely mixed in (the bytes with rules, other control bytes, the bytes
// right above them, high bytes), in runs of any length, so that every rule
// meets every other one at every place of a block, and lines of every length
// span one, two or three blocks. 0x1A ends the file, so it stands in only a
// few files, somewhere in the middle.
TEST_P(LineReaderTest, GivesTheSameLinesAsTheReferenceForRandomBytes) {
  const std::string rare = "\r\n\0\t\x01\x19\x1B\x7F\x80\xFF"s;
  std::mt19937 random(20260704);
  for (int file = 0; file < 3000; ++file) {
    // From lines of a few bytes to lines past two blocks.
    const int mean_run = 1 << (file % 11);
    std::uniform_int_distribution<int> run_length(0, 2 * mean_run);
    std::uniform_int_distribution<std::size_t> pick_rare(0, rare.size() - 1);
    const std::size_t file_size = random() % 2000;
    std::string bytes;
    while (bytes.size() < file_size) {
      bytes.append(static_cast<std::size_t>(run_length(random)), 'x');
      // Mostly CR LF; sometimes another of the rare bytes, or two in a row.
      const auto kind = random() % 8;
      if (kind < 4) {
        bytes += "\r\n";
      } else {
        bytes += rare[pick_rare(random)];
        if (kind == 7) bytes += rare[pick_rare(random)];
      }
    }
    if (file % 7 == 0) {
      const auto place =
          static_cast<std::ptrdiff_t>(random() % (bytes.size() + 1));
      bytes.insert(bytes.begin() + place, '\x1A');
    }
    SCOPED_TRACE(::testing::Message() << "file " << file);
    ASSERT_EQ(ReferenceLines(bytes), ReadAllLines(bytes));
  }
}

}  // namespace
}  // namespace winglore
