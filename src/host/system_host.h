#ifndef WINGLORE_HOST_SYSTEM_HOST_H_
#define WINGLORE_HOST_SYSTEM_HOST_H_

#include "host/host.h"

namespace winglore {

// The host of the system this build is for (the build picks its file), made
// on the first call and kept for the rest of the process. Making it
// allocates nothing, so it can be had before the error trap stands.
Host& SystemHost(int argc, const char* const* argv);

}  // namespace winglore

#endif  // WINGLORE_HOST_SYSTEM_HOST_H_
