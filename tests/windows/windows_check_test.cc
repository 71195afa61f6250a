// The Windows build's checker, winglore-check.exe, under Wine: it reads any
// path Windows accepts, not only the 8.3 names the program itself opens.

#include <gtest/gtest.h>

#include <string>

#include "support/program_runner.h"
#include "wine.h"

namespace winglore::test {
namespace {

constexpr char kEvents[] =
    "07-04 1910 First event of the day.\r\n"
    "07-04     CIts second line.\r\n";

TEST(WindowsCheck, ReadsALongNameInAPathWithBlanks) {
  Sandbox sandbox;
  sandbox.WriteFile("Event files/aviation-events 2027.dat", kEvents);
  const std::string folder = sandbox.path() + "/Event files";

  RunOptions relative;
  relative.directory = folder;
  relative.arguments = {"aviation-events 2027.dat"};
  RunOptions absolute;
  absolute.directory = sandbox.path();
  absolute.arguments = {OnDriveZ(folder) + "\\aviation-events 2027.dat"};

  const RunResult by_name = RunWindowsProgram("winglore-check.exe", relative);
  const RunResult by_path = RunWindowsProgram("winglore-check.exe", absolute);

  EXPECT_EQ("aviation-events 2027.dat: 2 lines, no errors, no warnings\n",
            by_name.output);
  EXPECT_EQ(0, by_name.exit_status);
  EXPECT_EQ(absolute.arguments.front() + ": 2 lines, no errors, no warnings\n",
            by_path.output);
  EXPECT_EQ(0, by_path.exit_status);
}

}  // namespace
}  // namespace winglore::test
