#include "check/day_preview.h"

#include <string_view>

#include "bulletin/bulletins.h"

namespace winglore {
namespace {

// A terminal shows neither byte; the marks are caret notation for them.
std::string WithVisibleMarks(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size() + 4);
  for (const char c : bytes) {
    if (c == '\x02') {
      shown += "^B";
    } else if (c == '\x05') {
      shown += "^E";
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

std::string RenderDayPreview(const DayTable& table, const Masthead& masthead,
                             MonthDay day) {
  const std::string key = DayKeyText(day);
  if (table.count() == 0) {
    return "No events on " + key +
           ": winglore writes both bulletins and deletes them again "
           "(\"No Events!  Deleting Files.\").\n";
  }
  // The colour bulletin first, then the plain one.
  std::string preview;
  for (auto bulletin = kBulletins.rbegin(); bulletin != kBulletins.rend();
       ++bulletin) {
    StringSink bytes;
    bulletin->render(table, masthead, bytes);
    const bool is_first = preview.empty();
    preview +=
        std::string(is_first ? "" : "\n") + std::string(bulletin->kind) +
        " bulletin of " + key +
        (is_first ? " (^B and ^E stand for the bytes 0x02 and 0x05)" : "") +
        ":\n" + WithVisibleMarks(bytes.bytes());
  }
  return preview;
}

}  // namespace winglore
