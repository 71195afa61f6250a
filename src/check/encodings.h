#ifndef WINGLORE_CHECK_ENCODINGS_H_
#define WINGLORE_CHECK_ENCODINGS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The encodings an event file meets: code page 437, the character set of a
// caller's DOS terminal, and the Unicode forms an editor may save in.
namespace winglore {

// The character a CP437 terminal shows for `byte` (0x80 to 0xFF).
char32_t Cp437Glyph(unsigned char byte);

// The byte that shows `character` on a CP437 terminal, from 0x80 on; none
// when CP437 has no such character.
std::optional<unsigned char> Cp437ByteOf(char32_t character);

// A valid UTF-8 sequence of two to four bytes at the start of `bytes`: its
// length and character. Overlong forms and surrogates are no sequence.
struct Utf8Character {
  std::size_t length = 0;  // 0: none starts there
  char32_t character = 0;
};
Utf8Character Utf8At(std::string_view bytes);

// The character in UTF-8.
std::string Utf8Of(char32_t character);

// "U+0398".
std::string CodePointText(char32_t character);

// The 16- or 32-bit Unicode form that a file's first four bytes show, by
// its byte-order mark or by the NUL bytes ASCII text has in it ("UTF-16LE");
// none for 8-bit text.
std::optional<std::string_view> WideEncodingOf(std::string_view first_bytes);

}  // namespace winglore

#endif  // WINGLORE_CHECK_ENCODINGS_H_
