#include "errors/file_operation.h"

namespace winglore {

Place PlaceOf(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpenForReading:
      return Place::kOpenForReading;
    case FileOperation::kRead:
      return Place::kRead;
    case FileOperation::kCreate:
    case FileOperation::kReopenCreated:
      return Place::kCreate;
    case FileOperation::kWrite:
      return Place::kWrite;
    case FileOperation::kClose:
      return Place::kCloseWriting;
    case FileOperation::kDelete:
      return Place::kDelete;
  }
  return Place::kUnknown;
}

}  // namespace winglore
