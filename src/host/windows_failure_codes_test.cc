#include "host/windows_failure_codes.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace winglore {
namespace {

using Op = FileOperation;

TEST(WindowsFailure, MapsEachOperationsErrorToItsCode) {
  struct Case {
    Op operation;
    WindowsFailure failure;
    ErrorCode code;
  };
  const Case cases[] = {
      {Op::kOpenForReading, {ERROR_FILE_NOT_FOUND}, 53},
      {Op::kOpenForReading, {ERROR_TOO_MANY_OPEN_FILES}, 53},
      {Op::kOpenForReading, {ERROR_PATH_NOT_FOUND}, 76},
      {Op::kOpenForReading, {ERROR_ACCESS_DENIED}, 75},  // e.g. a directory
      {Op::kOpenForReading, {ERROR_SHARING_VIOLATION}, 70},
      {Op::kOpenForReading, {ERROR_LOCK_VIOLATION}, 70},
      {Op::kOpenForReading, {ERROR_INVALID_DRIVE}, 68},
      {Op::kOpenForReading, {ERROR_BAD_UNIT}, 68},
      {Op::kOpenForReading, {ERROR_NOT_READY}, 71},  // no medium
      {Op::kOpenForReading, {ERROR_UNRECOGNIZED_MEDIA}, 72},
      {Op::kOpenForReading, {ERROR_CRC}, 57},
      {Op::kOpenForReading, {ERROR_INVALID_PARAMETER}, 53},
      {Op::kRead, {ERROR_READ_FAULT}, 57},
      {Op::kRead, {ERROR_SECTOR_NOT_FOUND}, 57},
      {Op::kRead, {ERROR_LOCK_VIOLATION}, 70},  // a range another locked
      {Op::kRead, {ERROR_ACCESS_DENIED}, 75},
      {Op::kRead, {ERROR_INVALID_PARAMETER}, 75},
      {Op::kRead, {ERROR_INVALID_PARAMETER, true}, 57},  // a character device
      {Op::kCreate, {ERROR_PATH_NOT_FOUND}, 76},
      {Op::kCreate, {ERROR_ACCESS_DENIED}, 75},  // read-only, a directory
      {Op::kCreate, {ERROR_SHARING_VIOLATION}, 70},
      {Op::kCreate, {ERROR_WRITE_PROTECT}, 70},
      {Op::kCreate, {ERROR_INVALID_DRIVE}, 68},
      {Op::kCreate, {ERROR_NOT_READY}, 71},
      {Op::kCreate, {ERROR_WRITE_FAULT}, 25},
      {Op::kCreate, {ERROR_GEN_FAILURE}, 57},
      {Op::kCreate, {ERROR_FILE_NOT_FOUND}, 53},
      {Op::kCreate, {ERROR_TOO_MANY_OPEN_FILES}, 67},
      {Op::kCreate, {ERROR_DISK_FULL}, 67},  // no room for the entry
      {Op::kCreate, {ERROR_FILE_EXISTS}, 67},
      {Op::kCreate, {ERROR_FILENAME_EXCED_RANGE}, 64},  // past MAX_PATH
      {Op::kCreate, {ERROR_INVALID_NAME}, 64},
      {Op::kReopenCreated, {ERROR_FILE_NOT_FOUND}, 53},
      {Op::kReopenCreated, {ERROR_ACCESS_DENIED}, 75},
      {Op::kWrite, {0}, 61},  // took fewer bytes than given
      {Op::kWrite, {ERROR_DISK_FULL}, 61},
      {Op::kWrite, {ERROR_HANDLE_DISK_FULL}, 61},
      {Op::kWrite, {ERROR_LOCK_VIOLATION}, 70},
      {Op::kWrite, {ERROR_WRITE_PROTECT}, 70},
      {Op::kWrite, {ERROR_WRITE_FAULT}, 25},
      {Op::kWrite, {ERROR_NOT_READY}, 71},
      {Op::kWrite, {ERROR_GEN_FAILURE}, 57},
      {Op::kWrite, {ERROR_NO_DATA, true}, 57},  // a device that stopped
      {Op::kWrite, {ERROR_ACCESS_DENIED}, 75},
      {Op::kWrite, {ERROR_INVALID_HANDLE}, 75},
      {Op::kClose, {ERROR_DISK_FULL}, 61},
      {Op::kClose, {ERROR_WRITE_FAULT}, 25},
      {Op::kClose, {ERROR_INVALID_HANDLE}, 75},
      {Op::kDelete, {ERROR_FILE_NOT_FOUND}, 53},
      {Op::kDelete, {ERROR_PATH_NOT_FOUND}, 53},
      {Op::kDelete, {ERROR_INVALID_PARAMETER}, 53},
      {Op::kDelete, {ERROR_ACCESS_DENIED}, 75},  // read-only
      {Op::kDelete, {ERROR_SHARING_VIOLATION}, 70},
      {Op::kDelete, {ERROR_WRITE_PROTECT}, 70},
      // A loop of symbolic links, on every operation.
      {Op::kOpenForReading, {ERROR_CANT_RESOLVE_FILENAME}, 75},
      {Op::kRead, {ERROR_CANT_RESOLVE_FILENAME}, 75},
      {Op::kCreate, {ERROR_CANT_RESOLVE_FILENAME}, 75},
      {Op::kReopenCreated, {ERROR_CANT_RESOLVE_FILENAME}, 75},
      {Op::kWrite, {ERROR_CANT_RESOLVE_FILENAME}, 75},
      {Op::kClose, {ERROR_CANT_RESOLVE_FILENAME}, 75},
      {Op::kDelete, {ERROR_CANT_RESOLVE_FILENAME}, 75},
      // Another run's claim on the event file, still held after the wait.
      {Op::kOpenForReading, {ERROR_LOCK_VIOLATION}, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "operation " << static_cast<int>(c.operation) << " error "
                 << c.failure.error);
    EXPECT_EQ(c.code, CodeForWindowsFailure(c.operation, c.failure));
  }
}

TEST(WindowsFailure, RaisesAtTheOperationsPlace) {
  try {
    RaiseWindowsFailure(Op::kDelete, {ERROR_SHARING_VIOLATION});
    FAIL() << "nothing raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(kPermissionDenied, failure.code());
    EXPECT_EQ(Place::kDelete, failure.place());
  }
}

}  // namespace
}  // namespace winglore
