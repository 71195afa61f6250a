// The checker's preview of a day against what the program itself writes that
// day: both built programs run on the same event file, the program's date
// fixed by libfaketime.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/transcripts.h"

namespace winglore::test {
namespace {

const std::string kCheckBinary = WINGLORE_CHECK_BINARY;

std::string SampleEventFile() {
  std::ifstream in(SAMPLE_EVENT_FILE, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The preview, after the report and the blank line that ends it.
std::string PreviewOf(const Sandbox& sandbox, const std::string& key) {
  RunOptions options;
  options.directory = sandbox.path();
  std::vector<std::string> argv = Preloaded(kCheckBinary);
  argv.insert(argv.end(), {"WINGLORE.DAT", "--date", key});
  const RunResult run = RunCommand(argv, options);
  const std::size_t start = run.output.find("\n\n");
  return start == std::string::npos ? run.output : run.output.substr(start + 2);
}

// The bytes that open and end every bulletin, as a terminal cannot show them.
std::string WithVisibleMarks(std::string bytes) {
  std::string shown;
  for (const char c : bytes) {
    if (c == '\x02') {
      shown += "^B";
    } else if (c == '\x05') {
      shown += "^E";
    } else {
      shown += c;
    }
  }
  return shown;
}

TEST(CheckPreview, ShowsTheBulletinsTheProgramWritesThatDay) {
  struct Case {
    const char* date;  // the program's run
    const char* key;   // the preview's --date
  };
  const Case cases[] = {
      {"2026-01-01 00:00:01", "01-01"},
      {"2028-02-29 12:00:00", "02-29"},
      {"2026-07-04 12:00:00", "07-04"},
      {"2026-12-31 23:59:00", "12-31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Sandbox sandbox;
    sandbox.WriteFile("WINGLORE.DAT", SampleEventFile());
    ASSERT_EQ(NormalTranscript("TODAY"),
              RunIn(sandbox, "TODAY", c.date).output);
    const std::optional<std::string> plain = sandbox.ReadFile("TODAY.BBS");
    const std::optional<std::string> colour = sandbox.ReadFile("TODAY.CLR");
    ASSERT_TRUE(plain && colour);
    const std::vector<std::string> files_before = sandbox.ListFiles();

    const std::string preview = PreviewOf(sandbox, c.key);

    EXPECT_EQ("Colour bulletin of " + std::string(c.key) +
                  " (^B and ^E stand for the bytes 0x02 and 0x05):\n" +
                  WithVisibleMarks(*colour) + "\nPlain bulletin of " + c.key +
                  ":\n" + WithVisibleMarks(*plain),
              preview);
    EXPECT_EQ(files_before, sandbox.ListFiles());  // nothing written
  }
}

TEST(CheckPreview, SaysSoOnADayTheProgramLeavesWithoutBulletins) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", "07-05 1911 A day too late.\r\n");
  ASSERT_EQ(NormalTranscript("TODAY", /*is_empty_day=*/true),
            RunIn(sandbox, "TODAY").output);

  EXPECT_EQ(
      "No events on 07-04: winglore writes both bulletins and deletes them "
      "again (\"No Events!  Deleting Files.\").\n",
      PreviewOf(sandbox, "07-04"));
  EXPECT_EQ(std::vector<std::string>{"WINGLORE.DAT"}, sandbox.ListFiles());
}

}  // namespace
}  // namespace winglore::test
