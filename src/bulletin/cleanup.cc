#include "bulletin/cleanup.h"

#include "bulletin/bulletins.h"
#include "text/text.h"

namespace winglore {

void DeleteBulletins(Host& host, std::string_view base, int count) {
  if (count != 0) return;
  WriteConsoleLine(host, "No Events!  Deleting Files.");
  for (const Bulletin& bulletin : kBulletins) {
    host.Delete(Join({base, bulletin.extension}));
  }
}

}  // namespace winglore
