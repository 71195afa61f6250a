#ifndef WINGLORE_CHECK_RUN_CHECK_H_
#define WINGLORE_CHECK_RUN_CHECK_H_

#include <string_view>
#include <vector>

#include "host/host.h"

namespace winglore {

// The whole winglore-check run over the command line's arguments: the
// report, one line per finding and a line of totals, then the year's
// picture and the day's preview when asked for. Gives the exit status: 0 no
// finding, 1 warnings only, 2 errors, a file that cannot be read, or a wrong
// command line.
int RunCheck(Host& host, const std::vector<std::string_view>& arguments);

}  // namespace winglore

#endif  // WINGLORE_CHECK_RUN_CHECK_H_
