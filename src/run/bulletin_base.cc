#include "run/bulletin_base.h"

#include "text/text.h"

namespace winglore {

std::string JoinArguments(const std::vector<std::string_view>& arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  return tail;
}

std::string CommandTail(std::string_view raw_tail) {
  const std::size_t first = raw_tail.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  raw_tail.remove_prefix(first);
  raw_tail =
      raw_tail.substr(0, raw_tail.find_first_of(std::string_view("\r\0", 2)));
  std::string tail(raw_tail);
  for (char& c : tail) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return tail;
}

std::string BulletinBaseOf(std::string_view tail) {
  const std::size_t option = tail.find("/D:");
  if (option == std::string_view::npos) return {};
  // Only the first "/D:" counts, even when its value is empty. A blank ends
  // the value wherever it stands, the tail's last character included, so a
  // trailing blank in a batch file never becomes part of a file name.
  const std::string_view value = tail.substr(option + 3);
  return std::string(value.substr(0, value.find(' ')));
}

std::string ReadBulletinBase(Host& host) {
  WriteConsoleLine(host, "Reading Command Line Parameters.");
  const std::string tail = CommandTail(JoinArguments(host.CommandArguments()));
  WriteConsoleLine(host, Join({"Command= ", tail}));
  return BulletinBaseOf(tail);
}

}  // namespace winglore
