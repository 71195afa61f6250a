#ifndef WINGLORE_TESTS_WINDOWS_WINE_H_
#define WINGLORE_TESTS_WINDOWS_WINE_H_

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/program_runner.h"

// The Windows build's programs run here under Wine, as the POSIX build's run
// under program_runner: in a sandbox, the date fixed by libfaketime
// preloaded into Wine's loader (it reaches GetLocalTime), standard output
// captured byte for byte.
namespace winglore::test {

// The Windows build's folder: WINGLORE_WINDOWS_BUILD when set, else the
// windows preset's.
std::string WindowsBuildDirectory();

// A program of the Windows build, e.g. "winglore.exe".
std::string WindowsProgram(const std::string& name);

// The Unix path as Wine's Z: drive shows it: /tmp/x -> Z:\tmp\x.
std::string OnDriveZ(const std::string& unix_path);

// Wine for the whole test program: the Windows build's prefix, its server
// started before the first test and stopped after the last.
class WineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
};

// Runs a program of the Windows build with `options` (no prefix: nothing may
// stand between libfaketime and Wine's loader).
RunResult RunWindowsProgram(const std::string& program,
                            const RunOptions& options);

// winglore.exe with "/D:" + base in the sandbox, on `date`.
RunResult RunWindowsIn(const Sandbox& sandbox, const std::string& base,
                       const std::string& date = kDefaultRunDate);

// The exit status by which a mount script says it could not mount.
inline constexpr int kCannotMount = 77;

// Runs `setup`, then `command` with libfaketime preloaded, then `collect`,
// in the sandbox, all in one mount namespace of their own, so every mount
// vanishes with it; `collect` copies out what the mounted file systems hold.
// With `under_wine`, a Wine server of a prefix of its own starts inside the
// namespace before `command` (the server opens the files for Wine's
// programs, so it must see the mounts) and stops after it. Only `command`
// writes to standard output.
RunResult RunWithMounts(const Sandbox& sandbox, const std::string& setup,
                        const std::vector<std::string>& command,
                        const std::string& collect, bool under_wine);

// The command that runs a program of the Windows build through Wine's
// loader.
std::vector<std::string> WindowsCommand(const std::string& program);

// A file held open by another Windows program (the Windows build's
// hold_file) for as long as this object lives.
class HeldFile {
 public:
  enum class Claim {
    kExclusive,     // reads it and shares it with no one
    kSharedWriter,  // writes it and lets others read and write it
  };
  // `name` relative to the sandbox. Throws when the file cannot be held.
  HeldFile(const Sandbox& sandbox, const std::string& name, Claim claim);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  // Closes the holder's input and waits for it to end.
  void LetGo() noexcept;

  pid_t holder_ = -1;
  int input_ = -1;  // the holder's standard input; closing it lets go
};

}  // namespace winglore::test

#endif  // WINGLORE_TESTS_WINDOWS_WINE_H_
