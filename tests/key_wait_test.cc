// The fatal report's key wait, on a real terminal and redirected. The probe is
// the real program with a disk that fills when the trap closes the files; run
// with /D:X where there is no WINGLORE.DAT, it fails, and the failure of the
// trap's close ends it in the fatal report.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/key_wait_checks.h"
#include "support/program_runner.h"
#include "support/transcripts.h"

namespace winglore::test {
namespace {

std::string ProbeCommand(const std::string& redirection) {
  return ShellCommandFor(FATAL_REPORT_PROBE) + " /D:X" + redirection +
         "; echo EXITED:$?";
}

// Waits until the program in the pane has switched echo off, that is, until
// its key wait has begun.
bool WaitForEchoOff(const TerminalSession& terminal) {
  const std::string device = terminal.PaneTerminal();
  for (int poll = 0; poll < 300; ++poll) {
    const RunResult modes = RunCommand({"stty", "-a", "-F", device}, {});
    if (modes.output.find(" -echo ") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The probe shows its prompt, is still waiting well past the pause, has
// turned echo off, and ends on one key.
void ExpectWaitsForOneKey(const TerminalSession& terminal) {
  ASSERT_TRUE(terminal.WaitForText(kKeyPrompt)) << terminal.Capture();
  std::this_thread::sleep_for(kWellPastThePause);
  EXPECT_EQ(std::string::npos, terminal.Capture().find("EXITED"))
      << terminal.Capture();
  ASSERT_TRUE(WaitForEchoOff(terminal));
  terminal.SendKeys({"q"});
  ASSERT_TRUE(terminal.WaitForText(kProbeExited)) << terminal.Capture();
}

TEST(FatalReportKeyWait, WaitsForOneKeyWithoutEchoingIt) {
  Sandbox sandbox;
  TerminalSession terminal(sandbox.path(),
                           ProbeCommand("") + "; read line; echo GOT:$line");
  ExpectWaitsForOneKey(terminal);
  if (HasFatalFailure()) return;
  // Once the wait is over, typing shows again.
  terminal.SendKeys({"hello", "Enter"});
  ASSERT_TRUE(terminal.WaitForText("GOT:hello")) << terminal.Capture();

  std::vector<std::string> expected = ProbeReportLines();
  expected.insert(expected.end(),
                  {"", kKeyPrompt, kProbeExited, "hello", "GOT:hello"});
  EXPECT_EQ(expected, ScreenLinesUpTo(terminal.Capture(), "GOT:hello"));
}

TEST(FatalReportKeyWait, DiscardsKeysTypedBeforeTheWait) {
  Sandbox sandbox;
  TerminalSession terminal(
      sandbox.path(),
      "while [ ! -e go ]; do sleep 0.05; done; " + ProbeCommand(""));
  terminal.SendKeys({"xy"});
  // The terminal echoes them, so they wait in its input when the probe starts.
  ASSERT_TRUE(terminal.WaitForText("xy")) << terminal.Capture();
  sandbox.WriteFile("go", "");
  ExpectWaitsForOneKey(terminal);
}

TEST(FatalReportKeyWait, EndsWithoutPromptWhenEitherStreamIsRedirected) {
  ExpectNoKeyWaitWhenEitherStreamIsRedirected(ProbeCommand);
}

TEST(FatalReportKeyWait, RedirectedReportEndsAtOnce) {
  Sandbox sandbox;
  RunOptions options;
  options.directory = sandbox.path();
  std::vector<std::string> argv = Preloaded(FATAL_REPORT_PROBE);
  argv.push_back("/D:X");
  const RunResult result = RunCommand(argv, options);
  EXPECT_EQ(Lines(ProbeReportLines()), result.output);
  EXPECT_EQ(0, result.exit_status);
}

}  // namespace
}  // namespace winglore::test
