#include "bulletin/board_name.h"

#include <cstdio>

#include "bulletin/build_texts.h"
#include "errors/error_code.h"
#include "errors/failure.h"

namespace winglore {

std::optional<std::string> BoardNameFault(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte < 0x20 || byte > 0x7E) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", byte);
      return "the byte " + std::string(hex) + " at character " +
             std::to_string(i + 1) + " is not printable ASCII";
    }
  }
  if (value.size() > kBoardNameLimit) {
    return std::to_string(value.size()) + " characters, more than " +
           std::to_string(kBoardNameLimit) +
           " (the heading would pass 80 columns)";
  }
  return std::nullopt;
}

std::optional<std::string> BoardNameSetting(Host& host) {
  std::optional<std::string> value = host.EnvironmentValue(kBoardNameVariable);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::string BoardName(Host& host) {
  const std::optional<std::string> setting = BoardNameSetting(host);
  if (!setting) return std::string(kBoardName);
  if (BoardNameFault(*setting)) {
    RaiseError(kIllegalFunctionCall, Place::kBoardNameSetting);
  }
  return *setting;
}

}  // namespace winglore
