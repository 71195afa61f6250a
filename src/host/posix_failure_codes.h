#ifndef WINGLORE_HOST_POSIX_FAILURE_CODES_H_
#define WINGLORE_HOST_POSIX_FAILURE_CODES_H_

#include "errors/error_code.h"
#include "errors/failure.h"
#include "errors/file_operation.h"

namespace winglore {

// What a POSIX call reported when it failed.
struct SystemFailure {
  int error = 0;  // errno; 0 when a write took fewer bytes than it was given
  bool on_character_device = false;
  bool directory_missing = false;  // ENOENT came from a missing directory
};

// The first matching row wins: faults of the medium and of other processes'
// claims first, then the rows of the operation itself.
ErrorCode CodeForSystemFailure(FileOperation operation,
                               const SystemFailure& failure);

// Raises the code for `failure` at the operation's place.
[[noreturn]] void RaiseSystemFailure(FileOperation operation,
                                     const SystemFailure& failure);

}  // namespace winglore

#endif  // WINGLORE_HOST_POSIX_FAILURE_CODES_H_
