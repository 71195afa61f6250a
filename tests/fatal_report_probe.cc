// The real program on the real console, with one fault the kernel cannot make
// on demand: the disk fills the first time every file is closed. That first
// time is the trap's own close, so any failed run (a missing WINGLORE.DAT,
// say) ends in the fatal report and, at a terminal, in its key wait.

#include <string>
#include <string_view>

#include "errors/error_code.h"
#include "errors/failure.h"
#include "host/system_host.h"
#include "run/run_program.h"

namespace winglore {
namespace {

class DiskFullOnFirstCloseAll : public Host {
 public:
  explicit DiskFullOnFirstCloseAll(Host& host) : host_(host) {}

  void WriteConsole(std::string_view bytes) override {
    host_.WriteConsole(bytes);
  }
  void SetConsoleColours(int foreground, int background, int border) override {
    host_.SetConsoleColours(foreground, background, border);
  }
  void RestoreConsole() override { host_.RestoreConsole(); }
  bool ConsoleIsInteractive() override { return host_.ConsoleIsInteractive(); }
  void AwaitKeyPress() override { host_.AwaitKeyPress(); }
  std::vector<std::string_view> CommandArguments() override {
    return host_.CommandArguments();
  }
  CalendarDate Today() override { return host_.Today(); }
  FileId OpenForReading(std::string_view name) override {
    return host_.OpenForReading(name);
  }
  std::size_t Read(FileId file, char* buffer, std::size_t size) override {
    return host_.Read(file, buffer, size);
  }
  FileId CreateForWriting(std::string_view name) override {
    return host_.CreateForWriting(name);
  }
  void Write(FileId file, std::string_view bytes) override {
    host_.Write(file, bytes);
  }
  void Close(FileId file) override { host_.Close(file); }
  void CloseAllFiles() override {
    host_.CloseAllFiles();
    if (has_failed_) return;
    has_failed_ = true;
    RaiseError(kDiskFull, Place::kCloseWriting);
  }
  void Delete(std::string_view name) override { host_.Delete(name); }

 private:
  Host& host_;
  bool has_failed_ = false;
};

}  // namespace
}  // namespace winglore

int main(int argc, char** argv) {
  winglore::Host& console = winglore::SystemHost(argc, argv);
  winglore::DiskFullOnFirstCloseAll host(console);
  winglore::RunProgram(host);
  return 0;
}
