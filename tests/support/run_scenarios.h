#ifndef WINGLORE_TESTS_SUPPORT_RUN_SCENARIOS_H_
#define WINGLORE_TESTS_SUPPORT_RUN_SCENARIOS_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fake_host.h"

// For the tests that fail a run at every point: the runs they cut short, the
// clean run each is held against, and what a cut-short run must have left.
namespace winglore::test {

struct RunScenario {
  std::string what;
  std::string argument;  // the one command-line argument
  std::string base;      // as the run forms and echoes it
  // Before the run, by path with / between parts, and the directories the
  // files do not imply.
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> directories;
  // Where the bulletins stand or will stand, one for each of kBulletins in
  // its order.
  std::vector<std::string> bulletin_paths;
};

// A day with records that fill several buffers, into fresh bulletins; the
// same with the event file, directory and bulletins spelled in another case;
// and a day without records over bulletins of an earlier day.
std::vector<RunScenario> RunScenarios();

// The scenario's files in a fake host, its argument as the command line.
FakeHost FakeHostFor(const RunScenario& scenario);

// What each of kBulletins holds, in its order; none when the file is not
// there.
using Bulletins = std::vector<std::optional<std::string>>;

// What a file of `path` holds in a fake host, whichever separators its key
// uses.
std::optional<std::string> FakeFile(const FakeHost& host,
                                    std::string_view path);

// The scenario's files and directories in `directory` on disk.
void LayOut(const RunScenario& scenario, const std::string& directory);

// The bulletins in `directory` on disk.
Bulletins BulletinsIn(const RunScenario& scenario,
                      const std::string& directory);

struct CleanRun {
  std::string console;
  // Every byte the run gave each bulletin.
  std::vector<std::string> written;
  Bulletins after;
};

// The scenario run to its end on a fake host.
CleanRun CleanRunOf(const RunScenario& scenario);

// The trap's lines for `code`.
std::string TrapEnding(ErrorCode code);

// The fatal report's lines for `code` at `place`, with nobody at the
// console.
std::string FatalReportEnding(ErrorCode code, Place place);

// A run of `scenario` that stopped at a failure and then showed `ending`:
// its console is the clean run's up to a line end, then `ending`, so no
// phase after the failure ran; each bulletin finished before the failure is
// the clean run's, the one being written holds its old bytes or a prefix of
// its clean bytes, and any not yet reached stands as before the run.
::testing::AssertionResult StoppedAtTheFailure(const RunScenario& scenario,
                                               const CleanRun& clean,
                                               std::string_view console,
                                               const Bulletins& after,
                                               std::string_view ending);

}  // namespace winglore::test

#endif  // WINGLORE_TESTS_SUPPORT_RUN_SCENARIOS_H_
