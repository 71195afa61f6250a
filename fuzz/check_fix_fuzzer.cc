// winglore-check --fix's rewriting over arbitrary bytes. The input is a byte
// that says how the bytes are handed over, then the file:
//
//   byte 0     the size of each piece fed to the fixer (0: all at once)
//   bytes 1 on the file
//
// Whatever the file holds, the fix must keep every byte of every line's
// text, in its order: an editor line (ended by CR LF, LF or CR) of the fixed
// file holds the bytes of the same line of the original, but for its tabs,
// which become blanks, the byte-order mark before the first, which goes,
// and UTF-8 characters, which become their CP437 byte when the file is
// UTF-8 and CP437 has them. Every line end becomes CR LF, and the bytes from
// the first 0x1A on stay as they were. The pieces make no difference, and
// fixing the fixed file leaves its line ends and blanks alone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/encodings.h"
#include "check/text_fixer.h"
#include "invariant.h"

namespace {

using winglore::fuzzing::Expect;

struct Fixed {
  std::string bytes;
  winglore::FixTally tally;
};

// As --fix does it: a first pass says whether the file is UTF-8.
Fixed Fix(std::string_view file, std::size_t piece) {
  winglore::TextFixer survey(true, [](std::string_view) {});
  survey.Feed(file);
  survey.Finish();
  Fixed fixed;
  winglore::TextFixer fixer(
      survey.tally().first_other_line == 0,
      [&fixed](std::string_view bytes) { fixed.bytes += bytes; });
  if (piece == 0) piece = file.size() + 1;
  for (std::size_t at = 0; at < file.size(); at += piece) {
    fixer.Feed(file.substr(at, piece));
  }
  fixer.Finish();
  fixed.tally = fixer.tally();
  return fixed;
}

// The lines as an editor splits them, without their ends.
std::vector<std::string_view> EditorLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\r' && text[at] != '\n') continue;
    lines.push_back(text.substr(start, at - start));
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    start = at + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A line's bytes but its blanks and tabs, with each UTF-8 character that
// the fix converts made its CP437 byte.
std::string Kept(std::string_view line, bool converts) {
  std::string kept;
  for (std::size_t at = 0; at < line.size();) {
    const winglore::Utf8Character utf8 = winglore::Utf8At(line.substr(at));
    if (utf8.length > 0) {
      const auto cp437 = winglore::Cp437ByteOf(utf8.character);
      if (converts && cp437) {
        kept += static_cast<char>(*cp437);
      } else {
        kept += line.substr(at, utf8.length);
      }
      at += utf8.length;
      continue;
    }
    if (line[at] != ' ' && line[at] != '\t') kept += line[at];
    ++at;
  }
  return kept;
}

std::string WithoutBlanks(std::string_view line) {
  std::string kept;
  for (const char c : line) {
    if (c != ' ') kept += c;
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = data[0];
  const std::string_view file(reinterpret_cast<const char*>(data) + 1,
                              size - 1);
  const Fixed fixed = Fix(file, piece);
  Expect(fixed.bytes == Fix(file, 0).bytes, "the pieces make no difference");

  const std::size_t mark = file.find('\x1A');
  const std::size_t fixed_mark = fixed.bytes.find('\x1A');
  Expect((mark == std::string_view::npos) == (fixed_mark == std::string::npos),
         "the end mark stays");
  const std::string_view text = file.substr(0, mark);
  const std::string_view fixed_text =
      std::string_view(fixed.bytes).substr(0, fixed_mark);
  if (mark != std::string_view::npos) {
    Expect(file.substr(mark) == fixed.bytes.substr(fixed_mark),
           "the bytes from the end mark on stay as they were");
  }

  for (std::size_t at = 0; at < fixed_text.size(); ++at) {
    Expect(fixed_text[at] != '\t', "no tab is left");
    if (fixed_text[at] == '\r') {
      Expect(at + 1 < fixed_text.size() && fixed_text[at + 1] == '\n',
             "every CR is a CR LF");
    }
    if (fixed_text[at] == '\n') {
      Expect(at > 0 && fixed_text[at - 1] == '\r', "every LF is a CR LF");
    }
  }
  std::string_view original = text;
  if (fixed.tally.byte_order_mark) {
    Expect(original.starts_with("\xEF\xBB\xBF"), "only a mark goes");
    original.remove_prefix(3);
  }
  const std::vector<std::string_view> lines = EditorLines(original);
  const std::vector<std::string_view> fixed_lines = EditorLines(fixed_text);
  Expect(lines.size() == fixed_lines.size(), "the editor's lines stay");
  const bool converts = fixed.tally.first_other_line == 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Expect(WithoutBlanks(fixed_lines[i]) == Kept(lines[i], converts),
           "every byte of a line's text stays, in its order");
  }

  const Fixed again = Fix(fixed.bytes, 0);
  Expect(again.tally.line_ends == 0 && again.tally.tabs == 0,
         "a fixed file has no line end or tab left to fix");
  return 0;
}
