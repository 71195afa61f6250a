#ifndef WINGLORE_BULLETIN_BULLETINS_H_
#define WINGLORE_BULLETIN_BULLETINS_H_

#include <array>
#include <string_view>

#include "bulletin/layouts.h"
#include "events/day_table.h"

namespace winglore {

// One bulletin the program writes beside the base: its extension, and the
// layout that fills it.
struct Bulletin {
  std::string_view extension;  // with its dot
  std::string_view kind;       // "Plain", "Colour": what a person calls it
  void (*render)(const DayTable& table, const Masthead& masthead,
                 ByteSink& out);
};

inline constexpr Bulletin kPlainBulletin{".BBS", "Plain", RenderPlainBulletin};
inline constexpr Bulletin kColourBulletin{".CLR", "Colour",
                                          RenderColourBulletin};

// Every bulletin, in the order a run writes them and deletes them again.
inline constexpr std::array<Bulletin, 2> kBulletins{kPlainBulletin,
                                                    kColourBulletin};

}  // namespace winglore

#endif  // WINGLORE_BULLETIN_BULLETINS_H_
