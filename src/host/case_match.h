#ifndef WINGLORE_HOST_CASE_MATCH_H_
#define WINGLORE_HOST_CASE_MATCH_H_

#include <optional>
#include <string>
#include <string_view>

namespace winglore {

// What a file system that tells case apart is asked while a name is matched.
// A look that fails for any reason but a missing entry raises its failure.
class DirectoryLook {
 public:
  virtual ~DirectoryLook() = default;
  // Whether `path` (parts split by /) names an entry as written.
  virtual bool Exists(const std::string& path) = 0;
  // Of the entries of `directory` ("" for the current one), the first in
  // byte order that equals `part` ignoring ASCII case.
  virtual std::optional<std::string> EntryMatching(const std::string& directory,
                                                   std::string_view part) = 0;
};

// Finds the existing spelling of a name. Each part of the name (split at
// either separator) that does not exist as written is matched against its
// directory's entries ignoring ASCII case; parts that match nothing stay as
// written. Separators come back as /.
std::string MatchExistingCase(std::string_view name, DirectoryLook& look);

}  // namespace winglore

#endif  // WINGLORE_HOST_CASE_MATCH_H_
