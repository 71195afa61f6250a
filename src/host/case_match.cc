#include "host/case_match.h"

#include <utility>

#include "host/dos_names.h"

namespace winglore {

std::string MatchExistingCase(std::string_view name, DirectoryLook& look) {
  std::string path;
  std::size_t position = 0;
  if (!name.empty() && IsSeparator(name.front())) {
    // Appended rather than assigned: GCC 12 at -O3 reports a false overlap
    // (-Wrestrict) for the assignment of a literal here.
    path += '/';
    while (position < name.size() && IsSeparator(name[position])) ++position;
  }
  while (position < name.size()) {
    std::size_t end = position;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string_view part = name.substr(position, end - position);
    std::string candidate = path + std::string(part);
    if (!part.empty() && part != "." && part != ".." &&
        !look.Exists(candidate)) {
      if (auto entry = look.EntryMatching(path, part)) {
        candidate = path + *entry;
      }
    }
    path = std::move(candidate);
    if (end < name.size()) path += '/';
    position = end + 1;
  }
  return path;
}

}  // namespace winglore
