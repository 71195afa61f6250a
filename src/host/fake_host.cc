#include "host/fake_host.h"

#include <algorithm>
#include <new>

#include "errors/failure.h"

namespace winglore {
void FakeHost::WriteConsole(std::string_view bytes) {
  console.append(bytes);
  events.push_back("console:" + std::string(bytes));
}

void FakeHost::SetConsoleColours(int foreground, int background, int border) {
  events.push_back("colours:" + std::to_string(foreground) + "," +
                   std::to_string(background) + "," + std::to_string(border));
}

void FakeHost::RestoreConsole() { events.push_back("restore"); }

void FakeHost::AwaitKeyPress() {
  ++key_waits;
  events.push_back("key");
}

CalendarDate FakeHost::Today() {
  ++clock_reads;
  return clock ? clock() : today;
}

std::optional<ErrorCode> FakeHost::TakeArmed(Call call) {
  const auto found = armed_.find(call);
  if (found == armed_.end()) return std::nullopt;
  if (found->second.calls_to_pass > 0) {
    --found->second.calls_to_pass;
    return std::nullopt;
  }
  const ErrorCode code = found->second.code;
  armed_.erase(found);
  return code;
}

void FakeHost::RaiseIfArmed(Call call) {
  if (const auto code = TakeArmed(call)) RaiseError(*code, Place::kUnknown);
}

FakeHost::OpenFile& FakeHost::Find(FileId file) {
  const auto found = open_.find(file);
  if (found == open_.end()) RaiseError(kBadFileNameOrNumber, Place::kUnknown);
  return found->second;
}

FileId FakeHost::OpenForReading(std::string_view name) {
  RaiseIfArmed(Call::kOpenForReading);
  if (files.find(name) == files.end())
    RaiseError(kFileNotFound, Place::kUnknown);
  events.push_back("open:" + std::string(name));
  open_[next_file_].name = std::string(name);
  return next_file_++;
}

std::size_t FakeHost::Read(FileId id, char* buffer, std::size_t size) {
  RaiseIfArmed(Call::kRead);
  OpenFile& file = Find(id);
  const std::string& content = files[file.name];
  const std::size_t count = std::min(
      size, content.size() - std::min(content.size(), file.read_offset));
  content.copy(buffer, count, file.read_offset);
  file.read_offset += count;
  return count;
}

FileId FakeHost::CreateForWriting(std::string_view name) {
  RaiseIfArmed(Call::kCreate);
  for (const auto& [id, file] : open_) {
    if (file.name == name) RaiseError(kFileAlreadyOpen, Place::kUnknown);
  }
  files[std::string(name)].clear();
  events.push_back("create:" + std::string(name));
  OpenFile& file = open_[next_file_];
  file.name = std::string(name);
  file.is_for_writing = true;
  return next_file_++;
}

// The file system's side of one open bulletin: what it takes lands in
// `files`, unless a failure is armed.
class FakeHost::FileTarget final : public HandOverTarget {
 public:
  FileTarget(FakeHost& host, FileId id) : host_(host), id_(id) {}

  HandOverResult HandOver(std::string_view bytes) override {
    if (const auto code = host_.TakeArmed(Call::kWrite)) return {0, *code};
    const std::string& name = host_.open_.at(id_).name;
    host_.files[name] += bytes;
    host_.events.push_back("flush:" + name + ":" +
                           std::to_string(bytes.size()));
    return {bytes.size(), kNoError};
  }

  void Release() noexcept override { host_.open_.erase(id_); }

 private:
  FakeHost& host_;
  FileId id_;
};

void FakeHost::Write(FileId id, std::string_view bytes) {
  OpenFile& file = Find(id);
  if (writes_until_out_of_memory_ > 0 && --writes_until_out_of_memory_ == 0) {
    throw std::bad_alloc();
  }
  FileTarget target(*this, id);
  file.write_buffer.Append(target, bytes, Place::kWrite);
}

void FakeHost::Close(FileId id) {
  OpenFile& file = Find(id);
  if (file.is_for_writing) {
    FileTarget target(*this, id);
    file.write_buffer.Flush(target, Place::kCloseWriting);
  }
  const std::string name = file.name;
  open_.erase(id);
  RaiseIfArmed(Call::kClose);
  events.push_back("close:" + name);
}

void FakeHost::CloseAllFiles() {
  while (!open_.empty()) Close(open_.begin()->first);
}

void FakeHost::Delete(std::string_view name) {
  RaiseIfArmed(Call::kDelete);
  const auto found = files.find(name);
  if (found == files.end()) RaiseError(kFileNotFound, Place::kDelete);
  files.erase(found);
  events.push_back("delete:" + std::string(name));
}

}  // namespace winglore
