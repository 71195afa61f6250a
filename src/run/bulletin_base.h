#ifndef WINGLORE_RUN_BULLETIN_BASE_H_
#define WINGLORE_RUN_BULLETIN_BASE_H_

#include <string>
#include <string_view>

#include "host/host.h"

namespace winglore {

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
