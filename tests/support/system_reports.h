#ifndef WINGLORE_TESTS_SUPPORT_SYSTEM_REPORTS_H_
#define WINGLORE_TESTS_SUPPORT_SYSTEM_REPORTS_H_

#include <string>
#include <vector>

#include "errors/error_code.h"
#include "errors/file_operation.h"

namespace winglore::test {

// A failure as the system of this build reports it: an errno on POSIX, a
// Win32 error on Windows. The fake host injects these, and the build's own
// table of failure reports turns them into codes, as in the real hosts.
struct SystemReport {
  unsigned long error = 0;  // 0: a write took fewer bytes, and told no reason
  // POSIX only: the ENOENT came from a missing directory on the path.
  bool directory_missing = false;
};

// The code the build's table gives `report` for `operation`.
ErrorCode CodeForReport(FileOperation operation, const SystemReport& report,
                        bool on_character_device = false);
// Raises it at the operation's place, as the real hosts do.
[[noreturn]] void RaiseReport(FileOperation operation,
                              const SystemReport& report,
                              bool on_character_device = false);

// Reports with the same meaning on every system, for the tests that need one
// failure of a kind and do not care how the system spells it.
extern const SystemReport kNoSuchFile;
extern const SystemReport kNoSuchDirectory;
extern const SystemReport kAccessRefused;
extern const SystemReport kClaimedByAnother;  // another process's claim
extern const SystemReport kWriteProtected;
extern const SystemReport kNoRoom;
extern const SystemReport kReadFault;
// Another run's claim on the event file, still held when the wait ran out.
extern const SystemReport kRunClaimHeld;

// One row of a sweep: the report, by the system's own name for it, and the
// code the table must give it.
struct ReportRow {
  std::string name;
  SystemReport report;
  ErrorCode code;
};

// Every report each operation can meet on this system, with its code.
std::vector<ReportRow> ReportRowsFor(FileOperation operation);

}  // namespace winglore::test

#endif  // WINGLORE_TESTS_SUPPORT_SYSTEM_REPORTS_H_
