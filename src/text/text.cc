#include "text/text.h"

namespace winglore {

const char* TextLimitExceeded::what() const noexcept {
  return kind_ == Kind::kTooLong ? "text longer than 32,767 bytes"
                                 : "substring outside its text";
}

std::string_view Mid(std::string_view text, long start, long count) {
  if (start < 1 || count < 0) {
    throw TextLimitExceeded(TextLimitExceeded::Kind::kOutOfRange);
  }
  const auto first = static_cast<std::size_t>(start - 1);
  if (first >= text.size()) return {};
  return text.substr(first, static_cast<std::size_t>(count));
}

std::string Join(std::initializer_list<std::string_view> pieces) {
  std::size_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  if (length > kMaxTextLength) {
    throw TextLimitExceeded(TextLimitExceeded::Kind::kTooLong);
  }
  std::string joined;
  joined.reserve(length);
  for (std::string_view piece : pieces) joined.append(piece);
  return joined;
}

}  // namespace winglore
