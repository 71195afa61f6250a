#include <windows.h>

#include "host/windows_failure_codes.h"
#include "support/system_reports.h"

namespace winglore::test {

ErrorCode CodeForReport(FileOperation operation, const SystemReport& report,
                        bool on_character_device) {
  return CodeForWindowsFailure(operation, {report.error, on_character_device});
}

void RaiseReport(FileOperation operation, const SystemReport& report,
                 bool on_character_device) {
  RaiseWindowsFailure(operation, {report.error, on_character_device});
}

const SystemReport kNoSuchFile{ERROR_FILE_NOT_FOUND};
const SystemReport kNoSuchDirectory{ERROR_PATH_NOT_FOUND};
const SystemReport kAccessRefused{ERROR_ACCESS_DENIED};
const SystemReport kClaimedByAnother{ERROR_SHARING_VIOLATION};
const SystemReport kRunClaimHeld{ERROR_LOCK_VIOLATION};
const SystemReport kWriteProtected{ERROR_WRITE_PROTECT};
const SystemReport kNoRoom{ERROR_DISK_FULL};
const SystemReport kReadFault{ERROR_READ_FAULT};

std::vector<ReportRow> ReportRowsFor(FileOperation operation) {
  // The faults of the drive and of other processes, whatever the operation.
  std::vector<ReportRow> rows = {
      {"ERROR_SHARING_VIOLATION", {ERROR_SHARING_VIOLATION}, 70},
      {"ERROR_LOCK_VIOLATION", {ERROR_LOCK_VIOLATION}, 70},
      {"ERROR_WRITE_PROTECT", {ERROR_WRITE_PROTECT}, 70},
      {"ERROR_INVALID_DRIVE", {ERROR_INVALID_DRIVE}, 68},
      {"ERROR_NOT_READY", {ERROR_NOT_READY}, 71},
      {"ERROR_UNRECOGNIZED_MEDIA", {ERROR_UNRECOGNIZED_MEDIA}, 72},
      {"ERROR_WRITE_FAULT", {ERROR_WRITE_FAULT}, 25},
      {"ERROR_CRC", {ERROR_CRC}, 57},
      {"ERROR_GEN_FAILURE", {ERROR_GEN_FAILURE}, 57},
      {"ERROR_FILENAME_EXCED_RANGE", {ERROR_FILENAME_EXCED_RANGE}, 64},
      {"ERROR_CANT_RESOLVE_FILENAME", {ERROR_CANT_RESOLVE_FILENAME}, 75},
  };
  const auto add = [&rows](std::vector<ReportRow> more) {
    rows.insert(rows.end(), more.begin(), more.end());
  };
  switch (operation) {
    case FileOperation::kOpenForReading:
      add({{"ERROR_FILE_NOT_FOUND", {ERROR_FILE_NOT_FOUND}, 53},
           {"ERROR_PATH_NOT_FOUND", {ERROR_PATH_NOT_FOUND}, 76},
           {"ERROR_ACCESS_DENIED", {ERROR_ACCESS_DENIED}, 75},
           {"ERROR_TOO_MANY_OPEN_FILES", {ERROR_TOO_MANY_OPEN_FILES}, 53}});
      break;
    case FileOperation::kRead:
      add({{"ERROR_ACCESS_DENIED", {ERROR_ACCESS_DENIED}, 75}});
      break;
    case FileOperation::kCreate:
    case FileOperation::kReopenCreated:
      add({{"ERROR_PATH_NOT_FOUND", {ERROR_PATH_NOT_FOUND}, 76},
           {"ERROR_ACCESS_DENIED", {ERROR_ACCESS_DENIED}, 75},
           {"ERROR_TOO_MANY_OPEN_FILES", {ERROR_TOO_MANY_OPEN_FILES}, 67},
           {"ERROR_DISK_FULL", {ERROR_DISK_FULL}, 67}});
      break;
    case FileOperation::kWrite:
    case FileOperation::kClose:
      // A write that took nothing and told no reason: the disk is full.
      if (operation == FileOperation::kWrite) {
        add({{"no reason (a short write)", {0}, 61}});
      }
      add({{"ERROR_DISK_FULL", {ERROR_DISK_FULL}, 61},
           {"ERROR_HANDLE_DISK_FULL", {ERROR_HANDLE_DISK_FULL}, 61},
           {"ERROR_ACCESS_DENIED", {ERROR_ACCESS_DENIED}, 75}});
      break;
    case FileOperation::kDelete:
      add({{"ERROR_FILE_NOT_FOUND", {ERROR_FILE_NOT_FOUND}, 53},
           {"ERROR_PATH_NOT_FOUND", {ERROR_PATH_NOT_FOUND}, 53},
           {"ERROR_ACCESS_DENIED", {ERROR_ACCESS_DENIED}, 75}});
      break;
  }
  return rows;
}

}  // namespace winglore::test
