#ifndef WINGLORE_HOST_DOS_NAMES_H_
#define WINGLORE_HOST_DOS_NAMES_H_

#include <string>
#include <string_view>

namespace winglore {

// A name starting with a letter and a colon, as in C:\BBS\X or Q:AVIATION.
bool HasDriveLetter(std::string_view name);

// The 8.3 rules, kept on every file system so a name that works here works on
// the board's DOS side too: the last part is 1 to 8 characters, optionally a
// dot and up to 3 more, with no wildcard; no part holds a control byte, a
// double quote or one of +,:;<=>[]| (the colon of a drive letter aside).
bool IsValidDosName(std::string_view name);

// Either separator splits a name into parts.
bool IsSeparator(char c);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace winglore

#endif  // WINGLORE_HOST_DOS_NAMES_H_
