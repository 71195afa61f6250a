#include "errors/current_failure.h"

#include <cstdint>
#include <cstdio>
#include <new>

#include "text/text.h"

namespace winglore {

Failure CurrentFailure() {
  try {
    throw;
  } catch (const Failure& failure) {
    return failure;
  } catch (const std::bad_alloc&) {
    return Failure(kOutOfStringSpace, Place::kAllocate);
  } catch (const TextLimitExceeded& failure) {
    return Failure(kIllegalFunctionCall,
                   failure.kind() == TextLimitExceeded::Kind::kTooLong
                       ? Place::kJoinText
                       : Place::kSubstring);
  } catch (...) {
    // A fault of the program's own, never a condition of its input.
    return Failure(kInternalError, Place::kUnknown);
  }
}

PlaceText::PlaceText(Place place) {
  const auto value = static_cast<std::uint32_t>(place);
  std::snprintf(digits_.data(), digits_.size(), "%04X:%04X",
                static_cast<unsigned>(value >> 16),
                static_cast<unsigned>(value & 0xFFFF));
}

}  // namespace winglore
