#include "bulletin/cleanup.h"

#include "text/text.h"

namespace winglore {

void DeleteBulletins(Host& host, std::string_view base, int count) {
  if (count != 0) return;
  WriteConsoleLine(host, "No Events!  Deleting Files.");
  host.Delete(Join({base, ".BBS"}));
  host.Delete(Join({base, ".CLR"}));
}

}  // namespace winglore
