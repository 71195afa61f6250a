// The board's name given at run time: the built program and its checker run
// with WINGLORE_BOARD_NAME set in their environment, the date fixed by
// libfaketime.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/transcripts.h"

namespace winglore::test {
namespace {

constexpr char kEventFile[] =
    "07-05 1911 A day too late for this run.\r\n"
    "07-04 1910 First event of the day.\r\n"
    "07-04     CIts second line.\r\n";
constexpr char kDefaultName[] = "this SPITFIRE BBS";

const std::string kPlainBulletin = ReadFixture("two_records.BBS");
const std::string kColourBulletin = ReadFixture("two_records.CLR");

// The fixture's bulletin with another name in its heading.
std::string WithName(std::string bulletin, const std::string& name) {
  const std::size_t at = bulletin.find(kDefaultName);
  return bulletin.replace(at, sizeof kDefaultName - 1, name);
}

RunResult RunNamed(const Sandbox& sandbox, const std::string& name) {
  RunOptions options;
  options.arguments = {"/D:TODAY"};
  options.directory = sandbox.path();
  options.environment = {{"WINGLORE_BOARD_NAME", name}};
  return RunWinglore(options);
}

RunResult CheckNamed(const Sandbox& sandbox, const std::string& name,
                     const std::vector<std::string>& arguments) {
  RunOptions options;
  options.directory = sandbox.path();
  options.environment = {{"WINGLORE_BOARD_NAME", name}};
  std::vector<std::string> argv = Preloaded(WINGLORE_CHECK_BINARY);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunCommand(argv, options);
}

TEST(BoardName, SetAtRunTimeNamesTheBoardInBothBulletinsAndThePreview) {
  const std::string fifty(50, 'X');
  struct Case {
    const char* what;
    std::string value;
    std::string heading_name;  // what the heading must end in
  };
  const Case cases[] = {
      {"a name", "the STARPORT BBS", "the STARPORT BBS"},
      {"every printable byte", " !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~",
       " !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~"},
      {"50 characters, the heading's whole 80 columns", fifty, fifty},
      {"empty, as unset", "", kDefaultName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    sandbox.WriteFile("WINGLORE.DAT", kEventFile);

    const RunResult run = RunNamed(sandbox, c.value);

    EXPECT_EQ(NormalTranscript("TODAY"), run.output);
    EXPECT_EQ(WithName(kPlainBulletin, c.heading_name),
              sandbox.ReadFile("TODAY.BBS"));
    EXPECT_EQ(WithName(kColourBulletin, c.heading_name),
              sandbox.ReadFile("TODAY.CLR"));
    const RunResult check = CheckNamed(sandbox, c.value, {"--date", "07-04"});
    EXPECT_EQ(0, check.exit_status) << check.output;
    EXPECT_NE(std::string::npos,
              check.output.find("TODAY in AVIATION HISTORY for " +
                                c.heading_name + "\r\n"))
        << check.output;
  }
}

// A name the heading cannot hold stops the run before the event file is
// read, and the night before's bulletins stay as they were.
TEST(BoardName, OneTheHeadingCannotHoldRaisesIllegalFunctionCall) {
  struct Case {
    const char* what;
    std::string value;
    const char* reason;  // in the checker's report
  };
  const Case cases[] = {
      {"51 characters", std::string(51, 'X'), "51 characters, more than 50"},
      {"an escape", "the \x1b[5mBLINKING\x1b[0m BBS",
       "the byte 0x1B at character 5"},
      {"a tab", "the\tBBS", "the byte 0x09 at character 4"},
      {"a DEL", "the BBS\x7f", "the byte 0x7F at character 8"},
      {"a letter outside ASCII", "the CAF\xc3\x89 BBS",
       "the byte 0xC3 at character 8"},
  };
  const std::string yesterday_plain = "yesterday's plain bulletin\r\n";
  const std::string yesterday_colour = "yesterday's colour bulletin\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    sandbox.WriteFile("WINGLORE.DAT", kEventFile);
    sandbox.WriteFile("TODAY.BBS", yesterday_plain);
    sandbox.WriteFile("TODAY.CLR", yesterday_colour);

    const RunResult run = RunNamed(sandbox, c.value);

    EXPECT_EQ(
        TranscriptHead("/D:TODAY") + TrapLines("ILLEGAL FUNCTION CALL ERROR!"),
        run.output);
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ(yesterday_plain, sandbox.ReadFile("TODAY.BBS"));
    EXPECT_EQ(yesterday_colour, sandbox.ReadFile("TODAY.CLR"));

    const RunResult check = CheckNamed(sandbox, c.value, {"--date", "07-04"});
    EXPECT_EQ(2, check.exit_status);
    EXPECT_EQ(0u, check.output.find(
                      std::string("WINGLORE_BOARD_NAME: error: ") + c.reason))
        << check.output;
    EXPECT_NE(std::string::npos,
              check.output.find("No bulletins: winglore stops on every day "
                                "at the WINGLORE_BOARD_NAME reported above."))
        << check.output;
  }
}

}  // namespace
}  // namespace winglore::test
