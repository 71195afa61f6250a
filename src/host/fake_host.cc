#include "host/fake_host.h"

#include <algorithm>
#include <new>

#include "errors/failure.h"
#include "host/dos_names.h"

namespace winglore {
namespace {

std::vector<std::string_view> PartsOf(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (end > start) parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool StartsWithParts(const std::vector<std::string_view>& parts,
                     const std::vector<std::string_view>& prefix) {
  return parts.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), parts.begin());
}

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

std::vector<std::string_view> FakeHost::CommandArguments() {
  BeginFailingCall(Call::kCommandArguments, Place::kAllocate);
  return {raw_tail};
}

CalendarDate FakeHost::Today() {
  BeginFailingCall(Call::kToday, Place::kAllocate);
  ++clock_reads;
  return clock ? clock() : today;
}

std::optional<FakeHost::Fault> FakeHost::BeginCall(Call call) {
  calls.push_back({call, console.size()});
  const auto found = faults_.find(calls.size());
  if (found == faults_.end()) return std::nullopt;
  return found->second;
}

void FakeHost::BeginFailingCall(Call call, Place place) {
  if (const auto fault = BeginCall(call)) {
    if (fault->is_out_of_memory) throw std::bad_alloc();
    RaiseError(fault->code, place);
  }
  RaiseIfArmed(call);
}

std::string FakeHost::MatchName(std::string_view name, Place place) {
  if (files.find(name) != files.end()) return std::string(name);
  const std::vector<std::string_view> parts = PartsOf(name);
  std::vector<std::vector<std::string_view>> keys;
  for (const auto& [key, content] : files) keys.push_back(PartsOf(key));
  std::vector<std::string_view> matched;
  for (const std::string_view part : parts) {
    matched.push_back(part);
    const bool exists = std::any_of(
        keys.begin(), keys.end(),
        [&](const auto& key) { return StartsWithParts(key, matched); });
    if (exists) continue;
    matched.pop_back();
    BeginFailingCall(Call::kListDirectory, place);
    std::optional<std::string_view> best;
    for (const auto& key : keys) {
      if (key.size() <= matched.size() || !StartsWithParts(key, matched)) {
        continue;
      }
      const std::string_view entry = key[matched.size()];
      if (EqualsIgnoringAsciiCase(entry, part) && (!best || entry < *best)) {
        best = entry;
      }
    }
    matched.push_back(best.value_or(part));
  }
  for (const auto& [key, content] : files) {
    if (PartsOf(key) == matched) return key;
  }
  // A new file keeps the name as written, in the spelling of the directories
  // that matched; a match ignoring case is as long as what it matched.
  std::string spelled(name);
  std::size_t position = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    position = spelled.find(parts[i], position);
    spelled.replace(position, parts[i].size(), matched[i]);
    position += parts[i].size();
  }
  return spelled;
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
  const std::string matched = MatchName(name, Place::kOpenForReading);
  BeginFailingCall(Call::kOpenForReading, Place::kOpenForReading);
  if (files.find(matched) == files.end())
    RaiseError(kFileNotFound, Place::kUnknown);
  events.push_back("open:" + matched);
  open_[next_file_].name = matched;
  return next_file_++;
}

std::size_t FakeHost::Read(FileId id, char* buffer, std::size_t size) {
  BeginFailingCall(Call::kRead, Place::kRead);
  OpenFile& file = Find(id);
  const std::string& content = files[file.name];
  const std::size_t count = std::min(
      size, content.size() - std::min(content.size(), file.read_offset));
  content.copy(buffer, count, file.read_offset);
  file.read_offset += count;
  return count;
}

FileId FakeHost::CreateForWriting(std::string_view name) {
  const std::string matched = MatchName(name, Place::kCreate);
  BeginFailingCall(Call::kCreate, Place::kCreate);
  for (const auto& [id, file] : open_) {
    if (file.name == matched) RaiseError(kFileAlreadyOpen, Place::kUnknown);
  }
  files[matched].clear();
  handed_over[matched].clear();
  events.push_back("create:" + matched);
  OpenFile& file = open_[next_file_];
  file.name = matched;
  file.is_for_writing = true;
  return next_file_++;
}

// The file system's side of one open bulletin: what it takes lands in
// `files`, unless a failure is armed.
class FakeHost::FileTarget final : public HandOverTarget {
 public:
  FileTarget(FakeHost& host, FileId id) : host_(host), id_(id) {}

  HandOverResult HandOver(std::string_view bytes) override {
    const std::string& name = host_.open_.at(id_).name;
    if (const auto fault = host_.BeginCall(Call::kWrite)) {
      if (!fault->takes_half) return {0, fault->code};
      Take(name, bytes.substr(0, bytes.size() / 2));
      return {bytes.size() / 2, kNoError};
    }
    if (const auto code = host_.TakeArmed(Call::kWrite)) return {0, *code};
    Take(name, bytes);
    return {bytes.size(), kNoError};
  }

  void Release() noexcept override { host_.open_.erase(id_); }

 private:
  void Take(const std::string& name, std::string_view bytes) {
    host_.files[name] += bytes;
    host_.handed_over[name] += bytes;
    host_.events.push_back("flush:" + name + ":" +
                           std::to_string(bytes.size()));
  }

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
  BeginFailingCall(Call::kClose, Place::kCloseWriting);
  events.push_back("close:" + name);
}

void FakeHost::CloseAllFiles() {
  while (!open_.empty()) Close(open_.begin()->first);
}

void FakeHost::Delete(std::string_view name) {
  const std::string matched = MatchName(name, Place::kDelete);
  BeginFailingCall(Call::kDelete, Place::kDelete);
  const auto found = files.find(matched);
  if (found == files.end()) RaiseError(kFileNotFound, Place::kDelete);
  files.erase(found);
  events.push_back("delete:" + matched);
}

}  // namespace winglore
