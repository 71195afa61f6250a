#include "host/fake_host.h"

#include <algorithm>
#include <new>

#include "errors/failure.h"

namespace winglore {
namespace {
constexpr std::size_t kWriteBufferSize = 512;
}  // namespace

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
  open_[next_file_] = OpenFile{std::string(name), false, 0, {}};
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
  open_[next_file_] = OpenFile{std::string(name), true, 0, {}};
  return next_file_++;
}

void FakeHost::HandOver(OpenFile& file) {
  if (const auto code = TakeArmed(Call::kWrite)) {
    file.buffer.clear();
    RaiseError(*code, Place::kWrite);
  }
  files[file.name] += file.buffer;
  events.push_back("flush:" + file.name + ":" +
                   std::to_string(file.buffer.size()));
  file.buffer.clear();
}

void FakeHost::Write(FileId id, std::string_view bytes) {
  OpenFile& file = Find(id);
  if (writes_until_out_of_memory_ > 0 && --writes_until_out_of_memory_ == 0) {
    throw std::bad_alloc();
  }
  for (char byte : bytes) {
    if (file.buffer.size() == kWriteBufferSize) HandOver(file);
    file.buffer += byte;
  }
}

void FakeHost::Close(FileId id) {
  OpenFile file = Find(id);
  open_.erase(id);
  RaiseIfArmed(Call::kClose);
  if (file.is_for_writing) HandOver(file);
  events.push_back("close:" + file.name);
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
