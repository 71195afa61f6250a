#ifndef WINGLORE_BULLETIN_CLEANUP_H_
#define WINGLORE_BULLETIN_CLEANUP_H_

#include <string_view>

#include "host/host.h"

namespace winglore {

// On a day without records, removes every bulletin again, so callers never
// see an empty one or an earlier day's.
void DeleteBulletins(Host& host, std::string_view base, int count);

}  // namespace winglore

#endif  // WINGLORE_BULLETIN_CLEANUP_H_
