#ifndef WINGLORE_ERRORS_ERROR_CODE_H_
#define WINGLORE_ERRORS_ERROR_CODE_H_

#include <cstdint>

namespace winglore {

// Classifies a failure: 1 to 255, 0 meaning none. A number without a message
// is still a valid code.
using ErrorCode = std::int16_t;

inline constexpr ErrorCode kNoError = 0;
inline constexpr ErrorCode kIllegalFunctionCall = 5;
inline constexpr ErrorCode kOutOfStringSpace = 14;
inline constexpr ErrorCode kDeviceFault = 25;
inline constexpr ErrorCode kInternalError = 51;
inline constexpr ErrorCode kBadFileNameOrNumber = 52;
inline constexpr ErrorCode kFileNotFound = 53;
inline constexpr ErrorCode kFileAlreadyOpen = 55;
inline constexpr ErrorCode kDeviceIoError = 57;
inline constexpr ErrorCode kDiskFull = 61;
inline constexpr ErrorCode kInputPastEndOfFile = 62;
inline constexpr ErrorCode kBadFileName = 64;
inline constexpr ErrorCode kTooManyFiles = 67;
inline constexpr ErrorCode kDeviceUnavailable = 68;
inline constexpr ErrorCode kPermissionDenied = 70;
inline constexpr ErrorCode kDiskNotReady = 71;
inline constexpr ErrorCode kDiskMediaError = 72;
inline constexpr ErrorCode kPathFileAccessError = 75;
inline constexpr ErrorCode kPathNotFound = 76;

}  // namespace winglore

#endif  // WINGLORE_ERRORS_ERROR_CODE_H_
