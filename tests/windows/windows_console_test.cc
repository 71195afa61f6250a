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

#include "program_runner.h"
#include "transcripts.h"
#include "wine.h"

namespace winglore::testing {
namespace {

constexpr char kPrompt[] = "Hit any key to return to system";
constexpr char kExited[] = "EXITED:0";

// Longer than the brief pause before the wait begins.
constexpr std::chrono::milliseconds kWellPastThePause(1500);

std::string ProbeCommand(const std::string& redirection) {
  std::string command;
  for (const std::string& word :
       WindowsCommand(WindowsProgram("fatal_report_probe.exe"))) {
    command += "'" + word + "' ";
  }
  return command + "/D:X" + redirection + "; echo EXITED:$?";
}

// What the probe writes before any key wait.
std::vector<std::string> ReportLines() {
  return {"WINGLORE.EXE v1.0 (C) 2026 The WINGLORE Authors",
          "",
          "Reading Command Line Parameters.",
          "Command= /D:X",
          "Initializing Array.",
          "Reading WINGLORE.DAT.",
          "",
          "Disk full in line No line number in module WINGLORE at address "
          "0003:0003"};
}

// The screen's lines, up to and including the first that is `last`.
std::vector<std::string> LinesUpTo(const std::string& screen,
                                   const std::string& last) {
  std::vector<std::string> lines;
  std::istringstream rows(screen);
  for (std::string row; std::getline(rows, row);) {
    lines.push_back(row);
    if (row == last) break;
  }
  return lines;
}

// The probe shows its prompt, is still waiting well past the pause, and
// ends on one key, which it does not echo. Keys the terminal echoed before
// the probe started stand in front of its first line.
void ExpectWaitsForOneKey(const TerminalSession& terminal,
                          const std::string& typed_ahead = "") {
  ASSERT_TRUE(terminal.WaitForText(kPrompt)) << terminal.Capture();
  std::this_thread::sleep_for(kWellPastThePause);
  ASSERT_EQ(std::string::npos, terminal.Capture().find("EXITED"))
      << terminal.Capture();
  terminal.SendKeys({"q"});
  ASSERT_TRUE(terminal.WaitForText(kExited)) << terminal.Capture();
  std::vector<std::string> expected = ReportLines();
  expected.front() = typed_ahead + expected.front();
  expected.insert(expected.end(), {"", kPrompt, kExited});
  EXPECT_EQ(expected, LinesUpTo(terminal.Capture(), kExited));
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
  struct Case {
    const char* redirection;
    std::vector<std::string> screen;  // up to the exit
    bool is_output_in_file;
  };
  std::vector<std::string> report_then_exit = ReportLines();
  report_then_exit.push_back(kExited);
  const Case cases[] = {
      {" > out.txt", {kExited}, true},
      {" < /dev/null", report_then_exit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirection);
    Sandbox sandbox;
    TerminalSession terminal(sandbox.path(), ProbeCommand(c.redirection));
    // No key is sent: the run must end by itself.
    ASSERT_TRUE(terminal.WaitForText(kExited)) << terminal.Capture();
    EXPECT_EQ(c.screen, LinesUpTo(terminal.Capture(), kExited));
    if (c.is_output_in_file) {
      EXPECT_EQ(Lines(ReportLines()), sandbox.ReadFile("out.txt"));
    }
  }
}

}  // namespace
}  // namespace winglore::testing
