#ifndef WINGLORE_BULLETIN_FILE_FRAME_H_
#define WINGLORE_BULLETIN_FILE_FRAME_H_

#include <string_view>

#include "bulletin/bulletins.h"
#include "events/day_table.h"
#include "host/host.h"

namespace winglore {

// The frame every bulletin shares: the console line "Writing " + base +
// extension, the file created (an existing one emptied), the layout written
// through it, and the close.
void WriteBulletin(Host& host, std::string_view base, const Bulletin& bulletin,
                   const DayTable& table, const Masthead& masthead);

// Each of kBulletins in turn, each closed before the next is announced.
void WriteBulletins(Host& host, std::string_view base, const DayTable& table,
                    const Masthead& masthead);

}  // namespace winglore

#endif  // WINGLORE_BULLETIN_FILE_FRAME_H_
