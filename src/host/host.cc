#include "host/host.h"

#include <array>
#include <cstring>

namespace winglore {

void WriteConsoleLine(Host& host, std::string_view text) {
  // One write per line where the line fits the stack, so a line reaches a
  // pipe or a log whole; a longer one goes out in two pieces.
  std::array<char, 256> line;
  if (text.size() + 2 > line.size()) {
    host.WriteConsole(text);
    host.WriteConsole("\r\n");
    return;
  }
  std::memcpy(line.data(), text.data(), text.size());
  line[text.size()] = '\r';
  line[text.size() + 1] = '\n';
  host.WriteConsole(std::string_view(line.data(), text.size() + 2));
}

}  // namespace winglore
