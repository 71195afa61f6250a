#ifndef WINGLORE_RUN_BULLETIN_BASE_H_
#define WINGLORE_RUN_BULLETIN_BASE_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace winglore {

// The arguments as the host hands them over, joined with one blank between
// them: the nearest a system that splits the command line has to the one
// command tail a DOS program is handed.
std::string JoinArguments(const std::vector<std::string_view>& arguments);

// The raw tail with leading blanks skipped, cut at the first CR or NUL, and
// a to z upper-cased; nothing else changes.
std::string CommandTail(std::string_view raw_tail);

// The value of the first "/D:" in the tail, up to the first blank after it;
// empty when there is none.
std::string BulletinBaseOf(std::string_view tail);

// Echoes the command tail and gives the bulletin base, empty when the option
// is missing.
std::string ReadBulletinBase(Host& host);

}  // namespace winglore

#endif  // WINGLORE_RUN_BULLETIN_BASE_H_
