// The Windows build's console under Wine, whose console on a terminal is
// the terminal itself: the fatal report's key wait reads the console's input
// (typed-ahead keys discarded, one key, no echo), and a redirected stream
// turns it off. The probe is the real program with a disk that fills when
// the trap closes the files; run with /D:X where there is no WINGLORE.DAT,
// it ends in the fatal report.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/key_wait_checks.h"
#include "support/program_runner.h"
#include "support/transcripts.h"
#include "wine.h"

namespace winglore::test {
namespace {

std::string ProbeCommand(const std::string& redirection) {
  std::string command;
  for (const std::string& word :
       WindowsCommand(WindowsProgram("fatal_report_probe.exe"))) {
    command += "'" + word + "' ";
  }
  return command + "/D:X" + redirection + "; echo EXITED:$?";
}

// The probe shows its prompt, is still waiting well past the pause, and
// ends on one key, which it does not echo. Keys the terminal echoed before
// the probe started stand in front of its first line.
void ExpectWaitsForOneKey(const TerminalSession& terminal,
                          const std::string& typed_ahead = "") {
  ASSERT_TRUE(terminal.WaitForText(kKeyPrompt)) << terminal.Capture();
  std::this_thread::sleep_for(kWellPastThePause);
  ASSERT_EQ(std::string::npos, terminal.Capture().find("EXITED"))
      << terminal.Capture();
  terminal.SendKeys({"q"});
  ASSERT_TRUE(terminal.WaitForText(kProbeExited)) << terminal.Capture();
  std::vector<std::string> expected = ProbeReportLines();
  expected.front() = typed_ahead + expected.front();
  expected.insert(expected.end(), {"", kKeyPrompt, kProbeExited});
  EXPECT_EQ(expected, ScreenLinesUpTo(terminal.Capture(), kProbeExited));
}

TEST(WindowsKeyWait, WaitsForOneKeyWithoutEchoingIt) {
  Sandbox sandbox;
  TerminalSession terminal(sandbox.path(), ProbeCommand(""));
  ExpectWaitsForOneKey(terminal);
}

TEST(WindowsKeyWait, DiscardsKeysTypedBeforeTheWait) {
  Sandbox sandbox;
  TerminalSession terminal(
      sandbox.path(),
      "while [ ! -e go ]; do sleep 0.05; done; " + ProbeCommand(""));
  terminal.SendKeys({"xy"});
  // The terminal echoes them, so they wait in its input when the probe starts.
  ASSERT_TRUE(terminal.WaitForText("xy")) << terminal.Capture();
  sandbox.WriteFile("go", "");
  ExpectWaitsForOneKey(terminal, "xy");
}

TEST(WindowsKeyWait, EndsWithoutPromptWhenEitherStreamIsRedirected) {
  ExpectNoKeyWaitWhenEitherStreamIsRedirected(ProbeCommand);
}

}  // namespace
}  // namespace winglore::test
