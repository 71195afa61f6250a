#ifndef WINGLORE_HOST_OPEN_FILES_H_
#define WINGLORE_HOST_OPEN_FILES_H_

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "errors/error_code.h"
#include "errors/failure.h"
#include "host/host.h"

namespace winglore {

// The files a host has open, by number, kept the same way by every host.
// `Record` is the host's own record of one file; it has at least
// `full_name` and `is_for_writing`.
template <typename Record>
class OpenFiles {
 public:
  // A number that names no open file raises 52.
  Record& Find(FileId id) {
    const auto found = records_.find(id);
    if (found == records_.end()) {
      RaiseError(kBadFileNameOrNumber, Place::kUnknown);
    }
    return found->second;
  }
  Record* FindIfOpen(FileId id) {
    const auto found = records_.find(id);
    return found == records_.end() ? nullptr : &found->second;
  }

  // Makes the record before the host opens anything, so that a handle
  // opened into it afterwards is never lost to a failed allocation.
  FileId Add(std::string full_name, bool is_for_writing) {
    const FileId id = next_id_;
    Record& record = records_[id];
    ++next_id_;
    record.full_name = std::move(full_name);
    record.is_for_writing = is_for_writing;
    return id;
  }

  // Whether a file of that full name is open in this run (code 55), by the
  // file system's own idea of two names being one file.
  template <typename SameFile>
  bool IsOpen(std::string_view full_name, SameFile same_file) const {
    for (const auto& [id, record] : records_) {
      if (same_file(record.full_name, full_name)) return true;
    }
    return false;
  }

  void Erase(FileId id) { records_.erase(id); }
  bool empty() const { return records_.empty(); }
  // The oldest file still open.
  FileId First() const { return records_.begin()->first; }
  auto begin() { return records_.begin(); }
  auto end() { return records_.end(); }

 private:
  std::map<FileId, Record> records_;
  FileId next_id_ = 1;
};

}  // namespace winglore

#endif  // WINGLORE_HOST_OPEN_FILES_H_
