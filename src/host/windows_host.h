#ifndef WINGLORE_HOST_WINDOWS_HOST_H_
#define WINGLORE_HOST_WINDOWS_HOST_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/open_files.h"
#include "host/read_ahead.h"
#include "host/write_buffer.h"

namespace winglore {

// What follows the program's name in a command line as Windows keeps it. The
// name is the first word: in double quotes up to the closing one (a quoted
// path may hold blanks), else up to a blank or a tab. The tail starts right
// after it, with the blank that ended it.
std::string_view TailAfterProgramName(std::string_view command_line);

class WindowsHost : public Host {
 public:
  WindowsHost();
  ~WindowsHost() override;
  WindowsHost(const WindowsHost&) = delete;
  WindowsHost& operator=(const WindowsHost&) = delete;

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
  // A Win32 HANDLE, kept out of this header with the rest of windows.h.
  using Handle = void*;

  struct OpenFile {
    Handle handle = nullptr;
    std::string full_name;  // for telling a second open of the same file
    bool is_for_writing = false;
    bool is_character_device = false;
    ReadAhead read_ahead;
    WriteBuffer write_buffer;
  };
  class FileTarget;

  // Makes the record first, so that a handle opened into it afterwards is
  // never lost to a failed allocation.
  // Closes the handle and forgets the file, reporting nothing.
  void Release(FileId file) noexcept;

  Handle output_;
  Handle input_;
  bool output_is_console_ = false;
  bool colours_set_ = false;
  unsigned short users_attributes_ = 0;  // the console's colours before
  OpenFiles<OpenFile> files_;
};

}  // namespace winglore

#endif  // WINGLORE_HOST_WINDOWS_HOST_H_
