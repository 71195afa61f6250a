#ifndef WINGLORE_CHECK_TEXT_FIXER_H_
#define WINGLORE_CHECK_TEXT_FIXER_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace winglore {

// What a fix changed, or would change.
struct FixTally {
  long line_ends = 0;  // LF or CR alone, made CR LF
  bool byte_order_mark = false;
  long characters = 0;       // UTF-8 characters made CP437 bytes
  long tabs = 0;             // tabs made blanks
  long kept_characters = 0;  // UTF-8 characters CP437 has not
  long first_kept_line = 0;  // the line of the first of them
  // The first byte from 0x80 on that is part of no UTF-8 character, and its
  // line (0: none): then the file is not UTF-8, whatever else it holds.
  long first_other_line = 0;
  unsigned char first_other_byte = 0;
  bool changes() const {
    return line_ends > 0 || byte_order_mark || characters > 0 || tabs > 0;
  }
};

// Rewrites an event file, fed in pieces of any size, so that the program
// reads it as an editor shows it: every line end (CR LF, LF or CR alone)
// becomes CR LF, a UTF-8 byte-order mark at the start goes, a tab becomes
// blanks up to the next multiple of 8 columns, and, when `converts_utf8`, a
// UTF-8 character that CP437 has becomes its CP437 byte. Every other byte
// stays, in its order; so do all bytes from the first 0x1A on, which the
// program never reads.
class TextFixer {
 public:
  static constexpr std::size_t kTabStop = 8;

  TextFixer(bool converts_utf8, std::function<void(std::string_view)> out)
      : converts_utf8_(converts_utf8), out_(std::move(out)) {}

  void Feed(std::string_view bytes);
  // After the last byte.
  void Finish();

  const FixTally& tally() const { return tally_; }

 private:
  void Take(char byte);
  // A byte that holds no UTF-8 sequence open.
  void TakePlain(char byte);
  void EndLine();
  // The bytes held for a UTF-8 character, now whole.
  void ResolveHeld();
  // The bytes held, which make no UTF-8 character, as they are.
  void ReleaseHeld();
  void NoteOtherByte(unsigned char byte);

  bool converts_utf8_;
  std::function<void(std::string_view)> out_;
  FixTally tally_;
  std::string output_;
  bool is_at_start_ = true;      // nothing yet: a byte-order mark may come
  std::size_t held_length_ = 0;  // of the UTF-8 sequence held_ begins
  bool is_past_end_mark_ = false;
  bool is_after_cr_ = false;
  std::string held_;        // the first bytes of a UTF-8 sequence
  std::size_t column_ = 0;  // characters of the current line so far
  long line_ = 1;
};

}  // namespace winglore

#endif  // WINGLORE_CHECK_TEXT_FIXER_H_
