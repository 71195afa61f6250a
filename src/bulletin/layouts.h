#ifndef WINGLORE_BULLETIN_LAYOUTS_H_
#define WINGLORE_BULLETIN_LAYOUTS_H_

#include <string_view>

#include "events/day_table.h"
#include "host/host.h"

namespace winglore {

// The texts fixed when the program is built that both bulletins show.
struct Masthead {
  std::string_view credit_text;  // follows the program's name in the title
  std::string_view board_name;   // ends the heading
};

// Announces and writes base + ".BBS": the day's records as plain text.
void WritePlainBulletin(Host& host, std::string_view base,
                        const DayTable& table, const Masthead& masthead);

// Announces and writes base + ".CLR": the same records with ANSI colours.
void WriteColourBulletin(Host& host, std::string_view base,
                         const DayTable& table, const Masthead& masthead);

}  // namespace winglore

#endif  // WINGLORE_BULLETIN_LAYOUTS_H_
