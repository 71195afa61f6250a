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

#include "program_runner.h"
#include "transcripts.h"

namespace winglore::testing {
namespace {

constexpr char kReport[] =
    "Disk full in line No line number in module WINGLORE at address 0003:0003";
constexpr char kPrompt[] = "Hit any key to return to system";
constexpr char kExited[] = "EXITED:0";

// Longer than the brief pause before the wait begins.
constexpr std::chrono::milliseconds kWellPastThePause(1500);

std::string ProbeCommand(const std::string& redirection) {
  return std::string("'") + FATAL_REPORT_PROBE + "' /D:X" + redirection +
         "; echo EXITED:$?";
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
          kReport};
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
  ASSERT_TRUE(terminal.WaitForText(kPrompt)) << terminal.Capture();
  std::this_thread::sleep_for(kWellPastThePause);
  EXPECT_EQ(std::string::npos, terminal.Capture().find("EXITED"))
      << terminal.Capture();
  ASSERT_TRUE(WaitForEchoOff(terminal));
  terminal.SendKeys({"q"});
  ASSERT_TRUE(terminal.WaitForText(kExited)) << terminal.Capture();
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

  std::vector<std::string> expected = ReportLines();
  expected.insert(expected.end(), {"", kPrompt, kExited, "hello", "GOT:hello"});
  EXPECT_EQ(expected, LinesUpTo(terminal.Capture(), "GOT:hello"));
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

TEST(FatalReportKeyWait, RedirectedReportEndsAtOnce) {
  Sandbox sandbox;
  RunOptions options;
  options.directory = sandbox.path();
  std::vector<std::string> argv = Preloaded(FATAL_REPORT_PROBE);
  argv.push_back("/D:X");
  const RunResult result = RunCommand(argv, options);
  EXPECT_EQ(Lines(ReportLines()), result.output);
  EXPECT_EQ(0, result.exit_status);
}

}  // namespace
}  // namespace winglore::testing
