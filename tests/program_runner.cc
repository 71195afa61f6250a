#include "program_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace winglore::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFaketimeLibraries[] = {
    "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
    "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
    "/usr/lib/faketime/libfaketime.so.1",
};

std::string FaketimeLibrary() {
  for (const char* library : kFaketimeLibraries) {
    if (fs::exists(library)) return library;
  }
  throw std::runtime_error("libfaketime is not installed (package faketime)");
}

}  // namespace

Sandbox::Sandbox() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") +
                        "/winglore-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
  // Other users (setpriv tests) must be able to reach the sandbox.
  fs::permissions(path_, fs::perms::all);
}

Sandbox::~Sandbox() {
  std::error_code ignored;
  // Give back write access first, so read-only parts do not stay behind.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add,
                    ignored);
  }
  fs::remove_all(path_, ignored);
}

void Sandbox::WriteFile(const std::string& name,
                        const std::string& bytes) const {
  const fs::path file = fs::path(path_) / name;
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::optional<std::string> Sandbox::ReadFile(const std::string& name) const {
  std::ifstream in(fs::path(path_) / name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Sandbox::Exists(const std::string& name) const {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(fs::path(path_) / name, ignored));
}

void Sandbox::MakeDirectory(const std::string& name) const {
  fs::create_directories(fs::path(path_) / name);
}

std::string WingloreBinary() { return WINGLORE_BINARY; }

RunResult RunWinglore(const RunOptions& options) {
  std::vector<std::string> argv = options.prefix;
  argv.push_back(WingloreBinary());
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  return RunCommand(argv, options);
}

RunResult RunCommand(const std::vector<std::string>& argv,
                     const RunOptions& options) {
  const std::string library = FaketimeLibrary();
  int output[2];
  if (::pipe(output) != 0) throw std::runtime_error("pipe failed");
  if (options.stdout_to_dead_pipe) ::close(output[0]);

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int null_input = ::open("/dev/null", O_RDONLY);
    ::dup2(null_input, 0);
    if (options.close_stdout) {
      ::close(1);
    } else {
      ::dup2(output[1], 1);
    }
    ::close(output[1]);
    if (!options.stdout_to_dead_pipe) ::close(output[0]);
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) {
      ::_exit(126);
    }
    ::setenv("LD_PRELOAD", library.c_str(), 1);
    ::setenv("FAKETIME", ("@" + options.date).c_str(), 1);
    ::setenv("FAKETIME_DONT_RESET", "1", 1);
    ::setenv("TZ", "UTC", 1);
    std::vector<char*> raw;
    for (const std::string& argument : argv) {
      raw.push_back(const_cast<char*>(argument.c_str()));
    }
    raw.push_back(nullptr);
    ::execvp(raw[0], raw.data());
    ::_exit(127);
  }
  ::close(output[1]);
  RunResult result;
  if (!options.stdout_to_dead_pipe) {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(output[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      result.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(output[0]);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line + "\r\n";
  return joined;
}

std::string TranscriptHead(const std::string& command_tail) {
  return Lines({"WINGLORE.EXE v1.0 (C) 2026 The WINGLORE Authors", "",
                "Reading Command Line Parameters.",
                "Command= " + command_tail});
}

bool CanMount() {
  if (::geteuid() != 0) return false;
  RunOptions options;
  const RunResult probe = RunCommand(
      {"unshare", "--mount", "sh", "-c",
       "mount -t tmpfs -o size=16k tmpfs /mnt && echo mounted"},
      options);
  return probe.output == "mounted\n";
}

std::vector<std::string> AsUnprivilegedUser() {
  return {"setpriv", "--reuid=" + std::to_string(kUnprivilegedUid),
          "--regid=" + std::to_string(kUnprivilegedUid), "--clear-groups",
          "--"};
}

}  // namespace winglore::testing
