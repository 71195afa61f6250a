#ifndef WINGLORE_BULLETIN_BOARD_NAME_H_
#define WINGLORE_BULLETIN_BOARD_NAME_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace winglore {

// Names the board in the heading of both bulletins at run time, so that one
// build serves every board. Unset or empty, the name fixed at build time
// stands there.
inline constexpr char kBoardNameVariable[] = "WINGLORE_BOARD_NAME";

// "TODAY in AVIATION HISTORY for " and a name this long fill 80 columns.
inline constexpr std::size_t kBoardNameLimit = 50;

// Why `value` cannot name the board in the heading, in a few words; none
// when it can: printable ASCII (0x20 to 0x7E), at most kBoardNameLimit
// characters.
std::optional<std::string> BoardNameFault(std::string_view value);

// The board's name from the environment: none when the variable is unset
// or empty, else its value as it stands, still to be judged by
// BoardNameFault.
std::optional<std::string> BoardNameSetting(Host& host);

// The name tonight's heading shows: the setting, else the build-time text.
// A setting that cannot stand there raises 5, before anything is written.
std::string BoardName(Host& host);

}  // namespace winglore

#endif  // WINGLORE_BULLETIN_BOARD_NAME_H_
