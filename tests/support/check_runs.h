#ifndef WINGLORE_TESTS_SUPPORT_CHECK_RUNS_H_
#define WINGLORE_TESTS_SUPPORT_CHECK_RUNS_H_

#include <string>
#include <vector>

#include "support/program_runner.h"

// The built winglore-check run as a sysop runs it, from a shell: its
// standard output and standard error apart, and its exit status.
namespace winglore::test {

inline constexpr int kClean = 0;
inline constexpr int kWarningsOnly = 1;
inline constexpr int kErrors = 2;

// A sanitizer's allocator must stand alone, and its shadow fits no small
// address space.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kIsSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kIsSanitizedBuild = true;
#else
inline constexpr bool kIsSanitizedBuild = false;
#endif
#else
inline constexpr bool kIsSanitizedBuild = false;
#endif

struct CheckRun {
  std::string output;  // standard output, every byte
  std::string errors;  // standard error
  int status = -1;
};

// Runs winglore-check with `arguments` in `directory` through bash:
// `before` stands in front of the command (e.g. "cat x |") and `after`
// behind it (e.g. ">/dev/full"). Standard input is /dev/null unless `before`
// says otherwise. `preload` goes into the checker alone.
inline CheckRun RunChecker(const std::string& directory,
                           const std::vector<std::string>& arguments,
                           const std::string& before = "",
                           const std::string& after = "",
                           const std::vector<std::string>& preload = {}) {
  const Sandbox streams;
  std::vector<std::string> argv = {
      "bash", "-c",
      "errors=$1; shift; " + before + " \"$@\" 2>\"$errors\" " + after, "bash",
      streams.path() + "/errors"};
  const std::vector<std::string> check =
      Preloaded(WINGLORE_CHECK_BINARY, preload);
  argv.insert(argv.end(), check.begin(), check.end());
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  RunOptions options;
  options.directory = directory;
  const RunResult run = RunCommand(argv, options);
  return {run.output, streams.ReadFile("errors").value_or(""), run.exit_status};
}

}  // namespace winglore::test

#endif  // WINGLORE_TESTS_SUPPORT_CHECK_RUNS_H_
