#ifndef WINGLORE_TESTS_SUPPORT_KEY_WAIT_CHECKS_H_
#define WINGLORE_TESTS_SUPPORT_KEY_WAIT_CHECKS_H_

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/program_runner.h"

// What the fatal report's key wait looks like on a real terminal, for the
// probe (the program with a disk that fills when the trap closes its files)
// built for either host. A probe command ends with "; echo EXITED:$?".
namespace winglore::test {

inline constexpr char kKeyPrompt[] = "Hit any key to return to system";
inline constexpr char kProbeExited[] = "EXITED:0";

// Longer than the brief pause before the wait begins.
inline constexpr std::chrono::milliseconds kWellPastThePause(1500);

// What the probe, run with /D:X where there is no WINGLORE.DAT, writes
// before any key wait.
std::vector<std::string> ProbeReportLines();

// The screen's lines, up to and including the first that is `last`.
std::vector<std::string> ScreenLinesUpTo(const std::string& screen,
                                         const std::string& last);

// With standard output in a file, or standard input not the terminal, the
// report ends at once: no prompt, no wait. `probe_command` gives the shell
// command that runs the probe with a redirection appended.
void ExpectNoKeyWaitWhenEitherStreamIsRedirected(
    const std::function<std::string(const std::string&)>& probe_command);

}  // namespace winglore::test

#endif  // WINGLORE_TESTS_SUPPORT_KEY_WAIT_CHECKS_H_
