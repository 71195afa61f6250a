// A checkout in a private directory, as root's 0700 home is on Debian: the
// runs as another user must still reach the program and their sandboxes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/program_runner.h"

namespace winglore::test {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PrivateCheckout, RunsAsAnotherUserWorkFromAPrivateBuildDirectory) {
  if (const auto reason = WhyNoUnprivilegedUser()) GTEST_SKIP() << *reason;
  const Sandbox home;
  fs::permissions(home.path(), fs::perms::owner_all);
  fs::create_directories(fs::path(home.path()) / "build");
  const std::string program = home.path() + "/build/winglore";
  fs::copy_file(WingloreBinary(), program);

  // The tests that run the program as another user, again, with the program
  // and the temporary directory both inside the private one.
  const ScopedVariable private_program("WINGLORE_PROGRAM", program);
  const ScopedVariable private_tmp("TMPDIR", home.path());
  std::vector<std::string> argv = Preloaded(fs::read_symlink("/proc/self/exe"));
  argv.push_back(
      "--gtest_filter=EventFile.UnreadableFileGivesPathFileAccessError:"
      "FileFaults.StopsAtAReadOnlyPlainBulletin:"
      "FileFaults.StopsAtARefusedDeletionOnAnEmptyDay");
  const RunResult inner = RunCommand(argv, RunOptions{});
  EXPECT_EQ(0, inner.exit_status) << inner.output;
  EXPECT_NE(std::string::npos, inner.output.find("[  PASSED  ] 3 tests."))
      << inner.output;
  EXPECT_EQ(std::string::npos, inner.output.find("SKIPPED")) << inner.output;
}

}  // namespace
}  // namespace winglore::test
