#ifndef WINGLORE_HOST_POSIX_HOST_H_
#define WINGLORE_HOST_POSIX_HOST_H_

#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/write_buffer.h"

namespace winglore {

// Finds the existing spelling of a name on a file system that tells case
// apart. Each part of the name (split at \ or /) that does not exist as
// written is matched against its directory's entries ignoring ASCII case,
// the first match in byte order winning; parts that match nothing stay as
// written. Separators come back as /.
std::string MatchExistingCase(std::string_view name);

class PosixHost : public Host {
 public:
  PosixHost(int argc, const char* const* argv);
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  void WriteConsole(std::string_view bytes) override;
  void SetConsoleColours(int foreground, int background, int border) override;
  void RestoreConsole() override;
  bool ConsoleIsInteractive() override;
  void AwaitKeyPress() override;
  std::vector<std::string_view> CommandArguments() override;
  CalendarDate Today() override;
  FileId OpenForReading(std::string_view name) override;
  std::size_t Read(FileId file, char* buffer, std::size_t size) override;
  FileId CreateForWriting(std::string_view name) override;
  void Write(FileId file, std::string_view bytes) override;
  void Close(FileId file) override;
  void CloseAllFiles() override;
  void Delete(std::string_view name) override;

 private:
  // Frees a read-ahead, which starts on a page of its own.
  struct PageAlignedDelete {
    void operator()(char* bytes) const noexcept;
  };
  struct OpenFile {
    int descriptor = -1;
    std::string full_name;  // for telling a second open of the same file
    bool is_for_writing = false;
    bool is_character_device = false;
    // Made at the first read, once for the file, and not cleared first.
    std::unique_ptr<char[], PageAlignedDelete> read_ahead;
    std::size_t read_ahead_size = 0;  // bytes the last read brought in
    std::size_t read_offset = 0;      // next unread byte of the read-ahead
    WriteBuffer write_buffer;
  };
  class FileTarget;

  OpenFile& Find(FileId file);
  // The file's next 64 KiB into its read-ahead, in one system call.
  void FillReadAhead(OpenFile& file);
  // Today's date and the bounds of the local day, from the clock's `now`.
  void EnterDayOf(std::time_t now);
  // Makes the record first, so that a descriptor opened into it afterwards
  // is never lost to a failed allocation.
  FileId Register(std::string full_name, bool is_for_writing);
  bool IsOpen(const std::string& full_name) const;
  // Closes the descriptor and forgets the file, reporting nothing.
  void Release(FileId file) noexcept;

  int argc_;
  const char* const* argv_;
  bool stdout_is_terminal_ = false;
  bool colours_set_ = false;
  std::map<FileId, OpenFile> files_;
  FileId next_file_ = 1;
  // The local day the clock was last seen in, so most reads of the clock cost
  // no calendar conversion.
  std::time_t day_start_ = 0;
  std::time_t day_end_ = 0;
  CalendarDate today_;
};

}  // namespace winglore

#endif  // WINGLORE_HOST_POSIX_HOST_H_
