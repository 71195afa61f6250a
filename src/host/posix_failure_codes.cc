#include "host/posix_failure_codes.h"

#include <cerrno>

namespace winglore {
namespace {

bool IsWrite(FileOperation operation) {
  return operation == FileOperation::kWrite ||
         operation == FileOperation::kClose;
}

bool IsAccessRefused(int error) {
  return error == EACCES || error == EPERM || error == EISDIR;
}

// Faults of the drive and of other processes, whatever the operation.
ErrorCode CodeForHardwareFailure(FileOperation operation, int error) {
  switch (error) {
    case ETXTBSY:  // another process holds the file in a way that bars us
    case EAGAIN:   // another run's claim on the event file, or a lease
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EROFS:  // the medium is write-protected
      return kPermissionDenied;
#ifdef ENOMEDIUM  // Linux's own: other POSIX systems have no such report
    case ENOMEDIUM:
      return kDiskNotReady;
#endif
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE:
      return kDiskMediaError;
#endif
    case EIO:
      return IsWrite(operation) ? kDeviceFault : kDeviceIoError;
    default:
      return kNoError;
  }
}

ErrorCode CodeForOperationFailure(FileOperation operation,
                                  const SystemFailure& failure) {
  const int error = failure.error;
  if (error == ENAMETOOLONG) return kBadFileName;
  // A loop of symbolic links: the path leads nowhere it could be reached,
  // whichever operation met it. Neither a missing file nor a lack of handles.
  if (error == ELOOP) return kPathFileAccessError;
  switch (operation) {
    case FileOperation::kOpenForReading:
      if (error == ENOTDIR || (error == ENOENT && failure.directory_missing)) {
        return kPathNotFound;
      }
      if (IsAccessRefused(error)) return kPathFileAccessError;
      return kFileNotFound;
    case FileOperation::kRead:
      if (failure.on_character_device) return kDeviceIoError;
      return kPathFileAccessError;
    case FileOperation::kReopenCreated:
      if (error == ENOENT) return kFileNotFound;
      [[fallthrough]];
    case FileOperation::kCreate:
      if (error == ENOENT || error == ENOTDIR) return kPathNotFound;
      if (IsAccessRefused(error)) return kPathFileAccessError;
      // A FIFO that no one reads, a socket, a device that is not there: a
      // name that cannot be written, never a wait for a reader.
      if (error == ENXIO) return kPathFileAccessError;
      return kTooManyFiles;
    case FileOperation::kWrite:
    case FileOperation::kClose:
      // A file-size limit (EFBIG) is a full disk to the program: the file
      // keeps what it took.
      if (error == 0 || error == ENOSPC || error == EDQUOT || error == EFBIG) {
        return kDiskFull;
      }
      if (failure.on_character_device) return kDeviceIoError;
      return kPathFileAccessError;
    case FileOperation::kDelete:
      if (IsAccessRefused(error)) return kPathFileAccessError;
      return kFileNotFound;
  }
  return kInternalError;
}

}  // namespace

ErrorCode CodeForSystemFailure(FileOperation operation,
                               const SystemFailure& failure) {
  // A call that could not allocate is out of memory like any other
  // allocation, whichever operation made it.
  if (failure.error == ENOMEM) return kOutOfStringSpace;
  const ErrorCode hardware = CodeForHardwareFailure(operation, failure.error);
  if (hardware != kNoError) return hardware;
  return CodeForOperationFailure(operation, failure);
}

void RaiseSystemFailure(FileOperation operation, const SystemFailure& failure) {
  RaiseError(CodeForSystemFailure(operation, failure), PlaceOf(operation));
}

}  // namespace winglore
