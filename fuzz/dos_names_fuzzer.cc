// The name checks and the case-blind resolution over arbitrary names (the
// whole input is the name), against a small directory tree made once per
// process in a temporary directory: directories that differ only in case, a
// file under two spellings, links, a non-ASCII name.
//
// Whatever the name, resolution keeps its number of parts and changes only
// the letter case of a part; for a relative name inside the tree it gives
// exactly the spelling a walk over the tree's listing gives. The POSIX host's
// open checks the name first (52 empty, 64 invalid, 68 a drive letter) and
// then opens what the walk finds, or fails with a code of a missing or
// refused file.

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error_code.h"
#include "errors/failure.h"
#include "host/dos_names.h"
#include "host/posix_host.h"
#include "invariant.h"

namespace winglore::fuzzing {
namespace {

namespace fs = std::filesystem;

// The tree, relative to its root: directories end in "/", links are
// "name -> target", everything else is a file holding its own name.
constexpr const char* kTree[] = {
    "blt/",
    "blt/today.bbs",
    "blt/Today.BBS",  // two spellings: the first in byte order wins
    "blt/TODAY.CLR",
    "BLT/",
    "BLT/x.bbs",
    "winglore.dat",
    "a/",
    "a/B/",
    "a/B/c/",
    "a/B/c/deep.txt",
    "MiXeD/",
    "MiXeD/EvEnTs.DaT",
    "\xe9t\xe9/",
    "\xe9t\xe9/x",
    "link -> blt",
    "file.lnk -> winglore.dat",
    "dangling -> nowhere",
};

// What the tree holds, as the walk sees it: each directory's entries, and
// where each entry leads.
struct Entry {
  enum class Kind { kDirectory, kFile, kNothing } kind;
  std::string target;  // the directory or file it leads to
};
using Listing = std::map<std::string, Entry>;
std::map<std::string, Listing>* tree_listings;

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}
std::string LastPartOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int tree_directory = -1;
int starting_directory = -1;
std::string tree_root;

void RemoveTree() {
  std::error_code ignored;
  fs::remove_all(tree_root, ignored);
}

void MakeTree() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr ? tmp : "/tmp") + "/winglore-names-XXXXXX";
  Expect(::mkdtemp(pattern.data()) != nullptr, "a temporary directory");
  tree_root = pattern;
  std::atexit(RemoveTree);
  tree_listings = new std::map<std::string, Listing>{{"", {}}};
  std::map<std::string, std::string> links;
  for (std::string_view line : kTree) {
    const std::size_t arrow = line.find(" -> ");
    if (arrow != std::string_view::npos) {
      links[std::string(line.substr(0, arrow))] =
          std::string(line.substr(arrow + 4));
      continue;
    }
    const bool is_directory = line.ends_with('/');
    const std::string path(is_directory ? line.substr(0, line.size() - 1)
                                        : line);
    const fs::path real = fs::path(tree_root) / path;
    if (is_directory) {
      fs::create_directory(real);
      (*tree_listings)[path] = {};
    } else {
      std::ofstream(real, std::ios::binary) << path;
    }
    (*tree_listings)[ParentOf(path)][LastPartOf(path)] = {
        is_directory ? Entry::Kind::kDirectory : Entry::Kind::kFile, path};
  }
  for (const auto& [name, target] : links) {
    fs::create_symlink(target, fs::path(tree_root) / name);
    const auto found = (*tree_listings)[""].find(target);
    (*tree_listings)[""][name] = found != (*tree_listings)[""].end()
                                     ? found->second
                                     : Entry{Entry::Kind::kNothing, ""};
  }
  tree_directory = ::open(tree_root.c_str(), O_RDONLY | O_DIRECTORY);
  starting_directory = ::open(".", O_RDONLY | O_DIRECTORY);
  Expect(tree_directory >= 0 && starting_directory >= 0, "the tree is made");
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool IsSeparatorByte(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> PartsOf(std::string_view name) {
  std::vector<std::string> parts(1);
  for (char c : name) {
    if (IsSeparatorByte(c)) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// The checks, as they are told: a drive letter's colon aside, no control
// byte, no double quote and none of +,:;<=>[]|; the last part 1 to 8
// characters, then at most a dot and 3 more, with no wildcard.
bool IsValidByTheRules(std::string_view name) {
  const bool has_drive = name.size() >= 2 && Lower(name[0]) >= 'a' &&
                         Lower(name[0]) <= 'z' && name[1] == ':';
  std::string_view rest = name.substr(has_drive ? 2 : 0);
  std::size_t own_start = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const auto c = static_cast<unsigned char>(rest[i]);
    if (c < 0x20) return false;
    if (std::string_view("\"+,:;<=>[]|").find(static_cast<char>(c)) !=
        std::string_view::npos) {
      return false;
    }
    if (IsSeparatorByte(static_cast<char>(c))) own_start = i + 1;
  }
  const std::string_view own = rest.substr(own_start);
  std::size_t dots = 0;
  std::size_t stem = 0;
  std::size_t extension = 0;
  for (char c : own) {
    if (c == '*' || c == '?') return false;
    if (c == '.') {
      ++dots;
    } else if (dots == 0) {
      ++stem;
    } else {
      ++extension;
    }
  }
  return dots <= 1 && stem >= 1 && stem <= 8 && extension <= 3;
}

struct Walk {
  std::string spelling;
  std::optional<std::string> file;  // the file it leads to, if one
};

// Each part that exists as written stays; one that does not takes the first
// entry of its directory, in byte order, that equals it ignoring case; one
// that matches nothing, and everything below it, stays as written. Only for
// relative names that stay inside the tree.
Walk WalkTheTree(std::string_view name) {
  const std::vector<std::string> parts = PartsOf(name);
  Walk walk;
  std::optional<std::string> directory = "";
  std::optional<std::string> file;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    file.reset();
    if (directory && !part.empty() && part != ".") {
      const Listing& listing = tree_listings->at(*directory);
      auto found = listing.find(part);
      if (found == listing.end()) {
        for (auto it = listing.begin(); it != listing.end(); ++it) {
          if (SameIgnoringCase(it->first, part)) {
            found = it;
            break;
          }
        }
      }
      if (found == listing.end()) {
        directory.reset();
      } else {
        part = found->first;
        directory.reset();
        if (found->second.kind == Entry::Kind::kDirectory) {
          directory = found->second.target;
        } else if (found->second.kind == Entry::Kind::kFile) {
          file = found->second.target;
        }
      }
    }
    if (i > 0) walk.spelling += '/';
    walk.spelling += part;
  }
  walk.file = file;
  return walk;
}

bool StaysInTheTree(std::string_view name) {
  if (name.empty() || IsSeparatorByte(name.front())) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  if (name.size() > 1024) return false;  // far from any path length limit
  for (const std::string& part : PartsOf(name)) {
    if (part == "..") return false;
  }
  return true;
}

void CheckResolution(std::string_view name) {
  std::string resolved;
  try {
    resolved = MatchExistingCase(name, FileOperation::kCreate);
  } catch (const Failure&) {
    // A look the file system refuses (a name too long for it, say) is
    // raised, as the program raises it; there is nothing to compare.
    return;
  }
  Expect(resolved.find('\\') == std::string::npos,
         "resolution separates parts with /");
  std::string_view rest = name;
  std::string_view resolved_rest = resolved;
  if (!name.empty() && IsSeparatorByte(name.front())) {
    // A name from the root keeps one separator there.
    while (!rest.empty() && IsSeparatorByte(rest.front())) {
      rest.remove_prefix(1);
    }
    Expect(resolved.front() == '/', "a name from the root stays so");
    resolved_rest.remove_prefix(1);
  }
  const std::vector<std::string> parts = PartsOf(rest);
  const std::vector<std::string> resolved_parts = PartsOf(resolved_rest);
  Expect(parts.size() == resolved_parts.size(),
         "resolution keeps the number of parts");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Expect(SameIgnoringCase(parts[i], resolved_parts[i]),
           "resolution changes only the letter case of a part");
  }
  if (StaysInTheTree(name)) {
    Expect(resolved == WalkTheTree(name).spelling,
           "resolution gives the spelling the walk finds");
  }
}

void CheckOpening(std::string_view name) {
  static PosixHost host(0, nullptr);
  ErrorCode code = kNoError;
  std::string content;
  try {
    const FileId file = host.OpenForReading(name);
    char bytes[64];
    content.assign(bytes, host.Read(file, bytes, sizeof bytes));
    host.Close(file);
  } catch (const Failure& failure) {
    code = failure.code();
  }
  if (name.empty()) {
    Expect(code == kBadFileNameOrNumber, "an empty name is 52");
    return;
  }
  if (!IsValidByTheRules(name)) {
    Expect(code == kBadFileName, "an invalid name is 64");
    return;
  }
  if (HasDriveLetter(name)) {
    Expect(code == kDeviceUnavailable, "a drive letter is 68");
    return;
  }
  if (code == kBadFileName) {
    // The host's own limit on a part's length.
    bool has_too_long_part = false;
    for (const std::string& part : PartsOf(name)) {
      if (part.size() > NAME_MAX) has_too_long_part = true;
    }
    Expect(has_too_long_part, "a valid name is 64 only past the host's limit");
    return;
  }
  Expect(code == kNoError || code == kFileNotFound ||
             code == kPathFileAccessError || code == kPathNotFound,
         "a valid name opens, or is missing or refused");
  const Walk walk = WalkTheTree(name);
  if (walk.file) {
    Expect(code == kNoError && content == *walk.file,
           "a name the walk leads to a file opens that file");
  } else {
    Expect(code != kNoError, "a name the walk leads to no file does not open");
  }
}

}  // namespace
}  // namespace winglore::fuzzing

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  using namespace winglore::fuzzing;
  MakeTree();
  // Each input runs inside the tree, so the input of a crash would be written
  // there, relative to it, and vanish with it: the place for it is made
  // absolute, the directory the run started in unless told otherwise.
  static std::vector<std::string> flags;
  static std::vector<char*> arguments;
  const std::string here = fs::current_path().string() + "/";
  bool has_artifact_place = false;
  for (int i = 0; i < *argc; ++i) {
    std::string argument = (*argv)[i];
    for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
      const std::string_view name(flag);
      if (!argument.starts_with(name)) continue;
      has_artifact_place = true;
      if (argument.size() > name.size() && argument[name.size()] != '/') {
        argument.insert(name.size(), here);
      }
    }
    flags.push_back(std::move(argument));
  }
  if (!has_artifact_place) flags.push_back("-artifact_prefix=" + here);
  for (std::string& flag : flags) arguments.push_back(flag.data());
  arguments.push_back(nullptr);
  *argc = static_cast<int>(flags.size());
  *argv = arguments.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace winglore;
  using namespace winglore::fuzzing;
  const std::string_view name(reinterpret_cast<const char*>(data), size);

  const bool is_valid = IsValidDosName(name);
  Expect(is_valid == IsValidByTheRules(name), "the checks are the rules");
  if (is_valid) {
    const std::string own =
        PartsOf(name.substr(HasDriveLetter(name) ? 2 : 0)).back();
    const std::string stem = own.substr(0, own.find('.'));
    Expect(!stem.empty() && stem.size() <= 8,
           "a valid name's own part has 1 to 8 characters before any dot");
    Expect(own.size() <= 12, "a valid name's own part is at most 8.3");
  }
  Expect(EqualsIgnoringAsciiCase(name, name), "a name equals itself");
  if (!name.empty()) {
    std::string flipped(name);
    const std::size_t middle = flipped.size() / 2;
    flipped[middle] = static_cast<char>(flipped[middle] ^ 0x20);
    const char c = Lower(name[middle]);
    Expect(EqualsIgnoringAsciiCase(name, flipped) == (c >= 'a' && c <= 'z'),
           "flipping a byte's case bit keeps the name only for a letter");
  }

  // Relative names resolve inside the tree; names from the root or above it
  // resolve against the real file system, and are only looked at, never
  // opened.
  ::fchdir(tree_directory);
  CheckResolution(name);
  if (name.empty() || StaysInTheTree(name) || !IsValidByTheRules(name) ||
      HasDriveLetter(name)) {
    CheckOpening(name);
  }
  ::fchdir(starting_directory);
  return 0;
}
