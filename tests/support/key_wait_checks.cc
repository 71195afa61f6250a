#include "support/key_wait_checks.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/transcripts.h"

namespace winglore::test {

std::vector<std::string> ProbeReportLines() {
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

std::vector<std::string> ScreenLinesUpTo(const std::string& screen,
                                         const std::string& last) {
  std::vector<std::string> lines;
  std::istringstream rows(screen);
  for (std::string row; std::getline(rows, row);) {
    lines.push_back(row);
    if (row == last) break;
  }
  return lines;
}

void ExpectNoKeyWaitWhenEitherStreamIsRedirected(
    const std::function<std::string(const std::string&)>& probe_command) {
  struct Case {
    const char* redirection;
    std::vector<std::string> screen;  // up to the exit
    bool is_output_in_file;
  };
  std::vector<std::string> report_then_exit = ProbeReportLines();
  report_then_exit.push_back(kProbeExited);
  const Case cases[] = {
      {" > out.txt", {kProbeExited}, true},
      {" < /dev/null", report_then_exit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirection);
    Sandbox sandbox;
    TerminalSession terminal(sandbox.path(), probe_command(c.redirection));
    // No key is sent: the run must end by itself.
    ASSERT_TRUE(terminal.WaitForText(kProbeExited)) << terminal.Capture();
    EXPECT_EQ(c.screen, ScreenLinesUpTo(terminal.Capture(), kProbeExited));
    if (c.is_output_in_file) {
      EXPECT_EQ(Lines(ProbeReportLines()), sandbox.ReadFile("out.txt"));
    }
  }
}

}  // namespace winglore::test
