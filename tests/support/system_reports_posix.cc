#include <cerrno>

#include "host/posix_failure_codes.h"
#include "support/system_reports.h"

namespace winglore::test {

ErrorCode CodeForReport(FileOperation operation, const SystemReport& report,
                        bool on_character_device) {
  return CodeForSystemFailure(
      operation, {static_cast<int>(report.error), on_character_device,
                  report.directory_missing});
}

void RaiseReport(FileOperation operation, const SystemReport& report,
                 bool on_character_device) {
  RaiseSystemFailure(operation,
                     {static_cast<int>(report.error), on_character_device,
                      report.directory_missing});
}

const SystemReport kNoSuchFile{ENOENT};
const SystemReport kNoSuchDirectory{ENOENT, true};
const SystemReport kAccessRefused{EACCES};
const SystemReport kClaimedByAnother{ETXTBSY};
const SystemReport kWriteProtected{EROFS};
const SystemReport kNoRoom{ENOSPC};
const SystemReport kReadFault{EIO};
const SystemReport kRunClaimHeld{EWOULDBLOCK};

std::vector<ReportRow> ReportRowsFor(FileOperation operation) {
  // The faults of the medium, whatever the operation.
  std::vector<ReportRow> rows = {
      {"ENOMEDIUM", {ENOMEDIUM}, 71},
      {"EMEDIUMTYPE", {EMEDIUMTYPE}, 72},
      {"ETXTBSY", {ETXTBSY}, 70},
      {"EROFS", {EROFS}, 70},
      {"ENOMEM", {ENOMEM}, 14},
      {"ENAMETOOLONG", {ENAMETOOLONG}, 64},
      // A loop of symbolic links; another run's claim still held.
      {"ELOOP", {ELOOP}, 75},
      {"EWOULDBLOCK", {EWOULDBLOCK}, 70},
  };
  const auto add = [&rows](std::vector<ReportRow> more) {
    rows.insert(rows.end(), more.begin(), more.end());
  };
  switch (operation) {
    case FileOperation::kOpenForReading:
      add({{"ENOENT", {ENOENT}, 53},
           {"ENOENT, directory missing", {ENOENT, true}, 76},
           {"ENOTDIR", {ENOTDIR}, 76},
           {"EACCES", {EACCES}, 75},
           {"EPERM", {EPERM}, 75},
           {"EISDIR", {EISDIR}, 75},
           {"EMFILE", {EMFILE}, 53},
           {"ENFILE", {ENFILE}, 53},
           {"ENOLCK", {ENOLCK}, 53},
           {"EIO", {EIO}, 57}});
      break;
    case FileOperation::kRead:
      add({{"EIO", {EIO}, 57}, {"EISDIR", {EISDIR}, 75}});
      break;
    case FileOperation::kCreate:
    case FileOperation::kReopenCreated:
      add({{"ENOTDIR", {ENOTDIR}, 76},
           {"EACCES", {EACCES}, 75},
           {"EPERM", {EPERM}, 75},
           {"EISDIR", {EISDIR}, 75},
           {"ENOSPC", {ENOSPC}, 67},
           {"EDQUOT", {EDQUOT}, 67},
           {"EMFILE", {EMFILE}, 67},
           {"ENFILE", {ENFILE}, 67},
           {"ENXIO", {ENXIO}, 75},
           {"EIO", {EIO}, 57}});
      if (operation == FileOperation::kCreate) {
        add({{"ENOENT", {ENOENT}, 76}});
      }
      break;
    case FileOperation::kWrite:
    case FileOperation::kClose:
      // A write that took nothing and told no reason: the disk is full.
      if (operation == FileOperation::kWrite) {
        add({{"no reason (a short write)", {0}, 61}});
      }
      add({{"ENOSPC", {ENOSPC}, 61},
           {"EDQUOT", {EDQUOT}, 61},
           {"EFBIG", {EFBIG}, 61},
           {"EIO", {EIO}, 25},
           {"EACCES", {EACCES}, 75},
           {"EBADF", {EBADF}, 75}});
      break;
    case FileOperation::kDelete:
      add({{"ENOENT", {ENOENT}, 53},
           {"ENOTDIR", {ENOTDIR}, 53},
           {"EACCES", {EACCES}, 75},
           {"EPERM", {EPERM}, 75},
           {"EISDIR", {EISDIR}, 75},
           {"EBUSY", {EBUSY}, 53},
           {"EIO", {EIO}, 57}});
      break;
  }
  return rows;
}

}  // namespace winglore::test
