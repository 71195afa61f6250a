#include "host/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <utility>

#include "errors/error_code.h"
#include "errors/failure.h"
#include "errors/posix_failure_codes.h"
#include "host/dos_names.h"

namespace winglore {
namespace {

constexpr std::size_t kWriteBufferSize = 512;
// The read-ahead a DOS host's disk buffers gave: one system call per 64 KiB.
constexpr std::size_t kReadAheadSize = std::size_t{64} * 1024;

// The standard palette's order differs from the SGR colour numbers.
constexpr int kSgrColourOfPalette[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.empty() ? "." : path.c_str(), &status) == 0 &&
         S_ISDIR(status.st_mode);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::optional<std::string> EntryMatchingCase(const std::string& directory,
                                             std::string_view part) {
  DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view entry_name = entry->d_name;
    if (EqualsIgnoringAsciiCase(entry_name, part) &&
        (!best || entry_name < *best)) {
      best = std::string(entry_name);
    }
  }
  ::closedir(listing);
  return best;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// Names the checks of every open and delete run first, before the file system
// is asked anything.
void CheckName(std::string_view name, Place place) {
  if (name.empty()) RaiseError(kBadFileNameOrNumber, place);
  if (!IsValidDosName(name)) RaiseError(kBadFileName, place);
  // A drive letter names nothing on this host.
  if (HasDriveLetter(name)) RaiseError(kDeviceUnavailable, place);
}

std::string FullName(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char directory[4096];
  if (::getcwd(directory, sizeof directory) == nullptr) return path;
  return std::string(directory) + "/" + path;
}

bool IsCharacterDevice(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 && S_ISCHR(status.st_mode);
}

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

}  // namespace

std::string JoinArguments(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

std::string MatchExistingCase(std::string_view name) {
  std::string path;
  std::size_t position = 0;
  if (!name.empty() && IsSeparator(name.front())) {
    // Appended rather than assigned: GCC 12 at -O3 reports a false overlap
    // (-Wrestrict) for the assignment of a literal here.
    path += '/';
    while (position < name.size() && IsSeparator(name[position])) ++position;
  }
  while (position < name.size()) {
    std::size_t end = position;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string_view part = name.substr(position, end - position);
    std::string candidate = path + std::string(part);
    if (!part.empty() && part != "." && part != ".." && !Exists(candidate)) {
      if (auto entry = EntryMatchingCase(path, part)) candidate = path + *entry;
    }
    path = std::move(candidate);
    if (end < name.size()) path += '/';
    position = end + 1;
  }
  return path;
}

PosixHost::PosixHost(int argc, const char* const* argv)
    : arguments_(argv, argv + argc) {
  // A reader that went away must not kill the run: the console write fails
  // quietly instead, and the run goes on to its normal end.
  std::signal(SIGPIPE, SIG_IGN);
  // With a standard stream closed, the next file opened would take its
  // number, and console lines would land in a bulletin.
  for (int stream = 0; stream <= 2; ++stream) {
    if (::fcntl(stream, F_GETFD) == -1 && errno == EBADF) {
      ::open("/dev/null", O_RDWR);
    }
  }
  stdout_is_terminal_ = ::isatty(1) == 1;
}

PosixHost::~PosixHost() {
  for (auto& [id, file] : files_) ::close(file.descriptor);
}

void PosixHost::WriteConsole(std::string_view bytes) { WriteAll(1, bytes); }

void PosixHost::SetConsoleColours(int foreground, int background,
                                  int /*border*/) {
  if (!stdout_is_terminal_) return;
  const auto sgr = [](int colour, int base, int bright_base) {
    return std::to_string((colour & 8 ? bright_base : base) +
                          kSgrColourOfPalette[colour & 7]);
  };
  WriteConsole("\x1b[0;" + sgr(foreground, 30, 90) + ";" +
               sgr(background, 40, 100) + "m");
  colours_set_ = true;
}

void PosixHost::RestoreConsole() {
  if (colours_set_) WriteConsole("\x1b[0m");
  colours_set_ = false;
}

bool PosixHost::ConsoleIsInteractive() {
  return ::isatty(0) == 1 && stdout_is_terminal_;
}

void PosixHost::AwaitKeyPress() {
  timespec pause{0, 500'000'000};
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
  termios saved{};
  if (::tcgetattr(0, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Discarding what was typed ahead in the same call leaves no moment in
  // which a key could slip past both the discard and the wait.
  ::tcsetattr(0, TCSAFLUSH, &raw);
  char key;
  while (::read(0, &key, 1) < 0 && errno == EINTR) {
  }
  ::tcsetattr(0, TCSANOW, &saved);
}

std::string PosixHost::RawCommandTail() {
  std::vector<const char*> argv;
  for (const std::string& argument : arguments_)
    argv.push_back(argument.c_str());
  return JoinArguments(static_cast<int>(argv.size()), argv.data());
}

CalendarDate PosixHost::Today() {
  const std::time_t now = std::time(nullptr);
  if (now >= day_start_ && now < day_end_) return today_;
  std::tm local{};
  ::localtime_r(&now, &local);
  today_ = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  std::tm midnight = local;
  midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
  midnight.tm_isdst = -1;
  day_start_ = std::mktime(&midnight);
  std::tm next_midnight = midnight;
  next_midnight.tm_mday += 1;
  next_midnight.tm_isdst = -1;
  day_end_ = std::mktime(&next_midnight);
  return today_;
}

PosixHost::OpenFile& PosixHost::Find(FileId file) {
  const auto found = files_.find(file);
  if (found == files_.end()) RaiseError(kBadFileNameOrNumber, Place::kUnknown);
  return found->second;
}

FileId PosixHost::Register(OpenFile file) {
  const FileId id = next_file_++;
  files_.emplace(id, std::move(file));
  return id;
}

bool PosixHost::IsOpen(const std::string& full_name) const {
  for (const auto& [id, file] : files_) {
    if (file.full_name == full_name) return true;
  }
  return false;
}

FileId PosixHost::OpenForReading(std::string_view name) {
  CheckName(name, Place::kOpenForReading);
  const std::string path = MatchExistingCase(name);
  const int descriptor = OpenRetrying(path, O_RDONLY);
  if (descriptor < 0) {
    const int error = errno;
    RaiseSystemFailure(
        FileOperation::kOpenForReading,
        {error, false, error == ENOENT && !IsDirectory(DirectoryOf(path))});
  }
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    RaiseSystemFailure(FileOperation::kOpenForReading, {EISDIR});
  }
  OpenFile file;
  file.descriptor = descriptor;
  file.full_name = FullName(path);
  file.is_character_device = S_ISCHR(status.st_mode);
  return Register(std::move(file));
}

std::size_t PosixHost::Read(FileId id, char* buffer, std::size_t size) {
  OpenFile& file = Find(id);
  if (file.read_offset == file.buffer.size()) {
    file.buffer.resize(kReadAheadSize);
    ssize_t got;
    do {
      got = ::read(file.descriptor, file.buffer.data(), file.buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      const int error = errno;
      file.buffer.clear();
      file.read_offset = 0;
      RaiseSystemFailure(FileOperation::kRead,
                         {error, file.is_character_device});
    }
    file.buffer.resize(static_cast<std::size_t>(got));
    file.read_offset = 0;
  }
  const std::size_t count =
      std::min(size, file.buffer.size() - file.read_offset);
  file.buffer.copy(buffer, count, file.read_offset);
  file.read_offset += count;
  return count;
}

FileId PosixHost::CreateForWriting(std::string_view name) {
  CheckName(name, Place::kCreate);
  const std::string path = MatchExistingCase(name);
  const std::string full_name = FullName(path);
  if (IsOpen(full_name)) RaiseError(kFileAlreadyOpen, Place::kCreate);
  int descriptor = OpenRetrying(path, O_WRONLY | O_TRUNC);
  if (descriptor < 0 && errno == ENOENT) {
    // Not there yet: make it, then open what was made, as a DOS create does.
    const int created = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (created < 0) RaiseSystemFailure(FileOperation::kCreate, {errno});
    ::close(created);
    descriptor = OpenRetrying(path, O_WRONLY);
    if (descriptor < 0) {
      RaiseSystemFailure(FileOperation::kReopenCreated, {errno});
    }
  } else if (descriptor < 0) {
    RaiseSystemFailure(FileOperation::kCreate, {errno});
  }
  OpenFile file;
  file.descriptor = descriptor;
  file.full_name = full_name;
  file.is_for_writing = true;
  file.is_character_device = IsCharacterDevice(descriptor);
  file.buffer.reserve(kWriteBufferSize);
  return Register(std::move(file));
}

void PosixHost::Write(FileId id, std::string_view bytes) {
  OpenFile& file = Find(id);
  while (!bytes.empty()) {
    if (file.buffer.size() == kWriteBufferSize) Flush(id, file);
    const std::size_t room = kWriteBufferSize - file.buffer.size();
    const std::size_t count = std::min(room, bytes.size());
    file.buffer.append(bytes.substr(0, count));
    bytes.remove_prefix(count);
  }
}

void PosixHost::Flush(FileId id, OpenFile& file) {
  std::string_view pending = file.buffer;
  while (!pending.empty()) {
    const ssize_t written =
        ::write(file.descriptor, pending.data(), pending.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // Release the file before raising: it keeps what the disk took, and the
      // trap's close must not try the same bytes a second time.
      const SystemFailure failure{written < 0 ? errno : 0,
                                  file.is_character_device};
      ::close(file.descriptor);
      files_.erase(id);
      RaiseSystemFailure(FileOperation::kWrite, failure);
    }
    pending.remove_prefix(static_cast<std::size_t>(written));
  }
  file.buffer.clear();
}

void PosixHost::Close(FileId id) {
  OpenFile& file = Find(id);
  if (file.is_for_writing) Flush(id, file);
  const int descriptor = file.descriptor;
  const bool is_character_device = file.is_character_device;
  const bool is_for_writing = file.is_for_writing;
  files_.erase(id);
  // Linux releases the descriptor even when close reports EINTR.
  if (::close(descriptor) != 0 && errno != EINTR) {
    RaiseSystemFailure(
        is_for_writing ? FileOperation::kClose : FileOperation::kRead,
        {errno, is_character_device});
  }
}

void PosixHost::CloseAllFiles() {
  while (!files_.empty()) Close(files_.begin()->first);
}

void PosixHost::Delete(std::string_view name) {
  CheckName(name, Place::kDelete);
  const std::string path = MatchExistingCase(name);
  if (IsOpen(FullName(path))) RaiseError(kFileAlreadyOpen, Place::kDelete);
  if (::unlink(path.c_str()) != 0) {
    RaiseSystemFailure(FileOperation::kDelete, {errno});
  }
}

}  // namespace winglore
