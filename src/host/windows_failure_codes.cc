#include "host/windows_failure_codes.h"

#include <windows.h>

namespace winglore {
namespace {

// Faults of the drive and of other processes, whatever the operation.
ErrorCode CodeForHardwareFailure(FileOperation operation, DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:  // another process's claim on the file
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return kPermissionDenied;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
      return kDeviceUnavailable;
    case ERROR_NOT_READY:  // e.g. no medium in the drive
      return kDiskNotReady;
    case ERROR_UNRECOGNIZED_MEDIA:
      return kDiskMediaError;
    case ERROR_WRITE_FAULT:
      return kDeviceFault;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_GEN_FAILURE:
    case ERROR_READ_FAULT:
      return kDeviceIoError;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      // Only a write is short of room; a create is short of a directory
      // entry, which its own rows tell.
      return operation == FileOperation::kWrite ||
                     operation == FileOperation::kClose
                 ? kDiskFull
                 : kNoError;
    default:
      return kNoError;
  }
}

// Past the host's own path limit, or no name the file system can hold.
bool IsNameRefused(DWORD error) {
  return error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_INVALID_NAME ||
         error == ERROR_BAD_PATHNAME;
}

ErrorCode CodeForOperationFailure(FileOperation operation,
                                  const WindowsFailure& failure) {
  const DWORD error = failure.error;
  if (IsNameRefused(error)) return kBadFileName;
  // A loop of symbolic links or junctions: the path leads nowhere it could
  // be reached, whichever operation met it.
  if (error == ERROR_CANT_RESOLVE_FILENAME) return kPathFileAccessError;
  switch (operation) {
    case FileOperation::kOpenForReading:
      if (error == ERROR_PATH_NOT_FOUND) return kPathNotFound;
      if (error == ERROR_ACCESS_DENIED) return kPathFileAccessError;
      return kFileNotFound;
    case FileOperation::kRead:
      if (failure.on_character_device) return kDeviceIoError;
      return kPathFileAccessError;
    case FileOperation::kReopenCreated:
    case FileOperation::kCreate:
      if (error == ERROR_PATH_NOT_FOUND) return kPathNotFound;
      if (error == ERROR_ACCESS_DENIED) return kPathFileAccessError;
      // The file vanished between the look and the create.
      if (error == ERROR_FILE_NOT_FOUND) return kFileNotFound;
      return kTooManyFiles;
    case FileOperation::kWrite:
    case FileOperation::kClose:
      if (error == 0) return kDiskFull;
      if (failure.on_character_device) return kDeviceIoError;
      return kPathFileAccessError;
    case FileOperation::kDelete:
      if (error == ERROR_ACCESS_DENIED) return kPathFileAccessError;
      return kFileNotFound;
  }
  return kInternalError;
}

}  // namespace

ErrorCode CodeForWindowsFailure(FileOperation operation,
                                const WindowsFailure& failure) {
  const ErrorCode hardware = CodeForHardwareFailure(operation, failure.error);
  if (hardware != kNoError) return hardware;
  return CodeForOperationFailure(operation, failure);
}

void RaiseWindowsFailure(FileOperation operation,
                         const WindowsFailure& failure) {
  RaiseError(CodeForWindowsFailure(operation, failure), PlaceOf(operation));
}

}  // namespace winglore
