#ifndef WINGLORE_ERRORS_FILE_OPERATION_H_
#define WINGLORE_ERRORS_FILE_OPERATION_H_

#include "errors/failure.h"

namespace winglore {

// The file operations whose failures each host's table turns into codes.
enum class FileOperation {
  kOpenForReading,
  kRead,
  kCreate,
  kReopenCreated,  // opening again a file this run has just created
  kWrite,
  kClose,
  kDelete,
};

Place PlaceOf(FileOperation operation);

}  // namespace winglore

#endif  // WINGLORE_ERRORS_FILE_OPERATION_H_
