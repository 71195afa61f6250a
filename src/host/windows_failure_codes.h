#ifndef WINGLORE_HOST_WINDOWS_FAILURE_CODES_H_
#define WINGLORE_HOST_WINDOWS_FAILURE_CODES_H_

#include "errors/error_code.h"
#include "errors/failure.h"
#include "errors/file_operation.h"

namespace winglore {

// What a Win32 call reported when it failed.
struct WindowsFailure {
  // GetLastError(); 0 when a write took fewer bytes than it was given.
  unsigned long error = 0;
  bool on_character_device = false;
};

// The first matching row wins: faults of the drive and other processes'
// claims first, then the rows of the operation itself.
ErrorCode CodeForWindowsFailure(FileOperation operation,
                                const WindowsFailure& failure);

// Raises the code for `failure` at the operation's place.
[[noreturn]] void RaiseWindowsFailure(FileOperation operation,
                                      const WindowsFailure& failure);

}  // namespace winglore

#endif  // WINGLORE_HOST_WINDOWS_FAILURE_CODES_H_
