#ifndef WINGLORE_BULLETIN_FILE_FRAME_H_
#define WINGLORE_BULLETIN_FILE_FRAME_H_

#include <string_view>

#include "bulletin/layouts.h"
#include "events/day_table.h"
#include "host/host.h"

namespace winglore {

// The frame both bulletins share: the console line "Writing " + base +
// extension, the file created (an existing one emptied), the layout written
// through it, and the close.
void WriteBulletinFile(Host& host, std::string_view base,
                       std::string_view extension,
                       void (*render)(const DayTable&, const Masthead&,
                                      ByteSink&),
                       const DayTable& table, const Masthead& masthead);

// Announces and writes base + ".BBS".
void WritePlainBulletin(Host& host, std::string_view base,
                        const DayTable& table, const Masthead& masthead);

// Announces and writes base + ".CLR".
void WriteColourBulletin(Host& host, std::string_view base,
                         const DayTable& table, const Masthead& masthead);

}  // namespace winglore

#endif  // WINGLORE_BULLETIN_FILE_FRAME_H_
