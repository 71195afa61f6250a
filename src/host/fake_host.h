#ifndef WINGLORE_HOST_FAKE_HOST_H_
#define WINGLORE_HOST_FAKE_HOST_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "errors/error_code.h"
#include "host/host.h"
#include "host/write_buffer.h"

namespace winglore {

// A host for tests: files in a map, a clock the test sets, and a failure that
// can be armed for the next call of one operation, or for any one call by its
// number. Names are matched to the map's keys as a file system that tells
// case apart is: the exact spelling first, then part by part ignoring case,
// each look at a directory's entries a call of its own.
class FakeHost : public Host {
 public:
  // The calls that can fail. kWrite is a hand-over of a full buffer or of a
  // closing file's rest; kListDirectory a look at a directory's entries while
  // a name is matched ignoring case.
  enum class Call {
    kOpenForReading,
    kRead,
    kCreate,
    kWrite,
    kClose,
    kDelete,
    kCommandArguments,
    kListDirectory,
    kToday,
  };

  // How a call picked by FailCall fails.
  struct Fault {
    ErrorCode code = kNoError;  // raised at the operation's place
    // Instead: std::bad_alloc, as from an allocation inside the call.
    bool is_out_of_memory = false;
    // A hand-over only: the file system takes half the bytes and tells no
    // reason (a short write). With code kNoError and this false, it takes
    // none (a full disk).
    bool takes_half = false;
  };

  struct CallRecord {
    Call call;
    std::size_t console_size;  // how much console output preceded it
  };

  void WriteConsole(std::string_view bytes) override;
  void SetConsoleColours(int foreground, int background, int border) override;
  void RestoreConsole() override;
  bool ConsoleIsInteractive() override { return is_interactive; }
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

  // The next `call`, after `calls_to_pass` more of them have run, raises
  // `code` instead of doing its work. kWrite arms the next hand-over of a
  // full buffer or of a closing file's rest: it takes nothing.
  void ArmFailure(Call call, ErrorCode code, int calls_to_pass = 0) {
    armed_[call] = {code, calls_to_pass};
  }
  // The `count`th Write from now runs out of memory before it takes a byte.
  void ArmOutOfMemoryOnWrite(int count) { writes_until_out_of_memory_ = count; }
  // Call `number` (counting every entry of `calls` from 1) fails with `fault`
  // instead of doing its work. Several calls may be picked.
  void FailCall(std::size_t number, const Fault& fault) {
    faults_[number] = fault;
  }

  // Handed over as the one raw text, as Windows hands it.
  std::string raw_tail;
  CalendarDate today{2026, 7, 4};
  std::function<CalendarDate()> clock;  // when set, read instead of `today`
  bool is_interactive = false;
  std::string console;
  // What the file system holds: bytes reach it only when a buffer is handed
  // over, as on a real disk.
  std::map<std::string, std::string, std::less<>> files;
  // Console text and file hand-overs in the order they happened.
  std::vector<std::string> events;
  int key_waits = 0;
  int clock_reads = 0;
  // Every call that can fail, in the order made.
  std::vector<CallRecord> calls;
  // Every byte each file was handed since it was last created, kept when the
  // file is deleted.
  std::map<std::string, std::string, std::less<>> handed_over;

 private:
  struct OpenFile {
    std::string name;
    bool is_for_writing = false;
    std::size_t read_offset = 0;
    WriteBuffer write_buffer;
  };
  class FileTarget;

  void RaiseIfArmed(Call call);
  // Counts a call; the fault FailCall chose for it, if any.
  std::optional<Fault> BeginCall(Call call);
  // Counts a call and raises what is chosen or armed for it, at `place`.
  void BeginFailingCall(Call call, Place place);
  std::string MatchName(std::string_view name, Place place);
  OpenFile& Find(FileId file);

  struct Armed {
    ErrorCode code;
    int calls_to_pass;
  };
  std::optional<ErrorCode> TakeArmed(Call call);

  std::map<Call, Armed> armed_;
  int writes_until_out_of_memory_ = 0;
  std::map<std::size_t, Fault> faults_;
  std::map<FileId, OpenFile> open_;
  FileId next_file_ = 1;
};

}  // namespace winglore

#endif  // WINGLORE_HOST_FAKE_HOST_H_
