#ifndef WINGLORE_ERRORS_MESSAGES_H_
#define WINGLORE_ERRORS_MESSAGES_H_

#include <optional>
#include <string_view>

#include "errors/error_code.h"

namespace winglore {

// The trap's upper-case console message for a code, none for a code without
// a row.
std::optional<std::string_view> ErrorMessageTable(ErrorCode code);

// The same code's wording in the fatal report; "Unprintable error" for a code
// without a row.
std::string_view FatalMessageTable(ErrorCode code);

}  // namespace winglore

#endif  // WINGLORE_ERRORS_MESSAGES_H_
