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

// Whether a part of the name (the base or a directory on its path) is one
// of DOS's device names, CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9,
// in any case and with or without an extension: where the system keeps
// them, such a name opens the device, not a file.
bool NamesDosDevice(std::string_view name);

// Either separator splits a name into parts.
bool IsSeparator(char c);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace winglore

#endif  // WINGLORE_HOST_DOS_NAMES_H_
