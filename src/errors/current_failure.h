#ifndef WINGLORE_ERRORS_CURRENT_FAILURE_H_
#define WINGLORE_ERRORS_CURRENT_FAILURE_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "errors/failure.h"

namespace winglore {

// The failure behind the exception being handled; must be called inside a
// catch block. Errors that are not our own Failure get their codes here:
// memory exhaustion 14, a text operation's limit 5, anything else 51.
Failure CurrentFailure();

// "0003:0002" for the fatal report's address, in a buffer of its own so the
// report needs no memory.
class PlaceText {
 public:
  explicit PlaceText(Place place);
  operator std::string_view() const { return {digits_.data(), kLength}; }

 private:
  static constexpr std::size_t kLength = 9;
  std::array<char, kLength + 1> digits_;  // and snprintf's NUL
};

}  // namespace winglore

#endif  // WINGLORE_ERRORS_CURRENT_FAILURE_H_
