#include "text/text.h"

#include <stdexcept>

namespace winglore {

std::string_view Mid(std::string_view text, long start, long count) {
  if (start < 1 || count < 0) {
    throw std::out_of_range("Mid: start below 1 or negative count");
  }
  const auto first = static_cast<std::size_t>(start - 1);
  if (first >= text.size()) return {};
  return text.substr(first, static_cast<std::size_t>(count));
}

std::string Join(std::initializer_list<std::string_view> pieces) {
  std::size_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  if (length > kMaxTextLength) {
    throw std::length_error("Join: text longer than 32,767 bytes");
  }
  std::string joined;
  joined.reserve(length);
  for (std::string_view piece : pieces) joined.append(piece);
  return joined;
}

}  // namespace winglore
