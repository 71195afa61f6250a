#ifndef WINGLORE_EVENTS_LINE_READER_H_
#define WINGLORE_EVENTS_LINE_READER_H_

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"

namespace winglore {

// Splits a DOS text file into lines, front to back through a 512-byte block:
// a CR ends a line (an LF right after it belongs to the line end), an LF
// that follows no line-ending CR is text and makes a CR right after it text
// too, NUL bytes are dropped, and 0x1A ends the file for good. Nothing else
// is changed or trimmed.
class LineReader {
 public:
  // How a block's control bytes are found. kNative is what the build's
  // target does best (SSE2 on x86-64, the portable loop elsewhere); every
  // build has the portable loop as well, so that its tests run both.
  enum class Search { kNative, kPortable };

  explicit LineReader(Host& host, Search search = Search::kNative)
      : host_(host), search_(search) {}

  // Read only, with no claim that would keep other processes out.
  void Open(std::string_view name);
  // The same for a path as the system spells it (Host::OpenPathForReading).
  void OpenPath(std::string_view path);
  // True when no further byte can be had; looks one byte ahead. Asked once
  // a line, so the common case, a plain byte in the block, stays inline.
  bool AtEnd() {
    // At the end, the next byte is past the block or 0x1A: no need to ask
    // is_at_end_ first.
    if (block_offset_ < block_size_ && Block()[block_offset_] != '\x1A') {
      return false;
    }
    return AtEndOfBlock();
  }
  // The next line, valid until the next call of any member. A line of 32,767
  // bytes or more raises 5. Call only when AtEnd is false.
  std::string_view ReadLine() {
    // Most lines stand whole in the block and end in CR LF, or in a CR with
    // the next line's first byte after it: those are handed out inline.
    const char* const block = Block();
    const std::size_t start = block_offset_;
    const std::size_t stop = NextControlByte(start);
    if (block[stop] == '\r') [[likely]] {
      // Branches, not arithmetic on the byte after the CR, so that the next
      // line's search need not wait for it. An LF can only stand in the
      // block: after its last byte comes the NUL.
      if (block[stop + 1] == '\n') [[likely]] {
        block_offset_ = stop + 2;
        return std::string_view(block + start, stop - start);
      }
      if (stop + 1 < block_size_) {
        block_offset_ = stop + 1;
        return std::string_view(block + start, stop - start);
      }
    }
    if (stop == block_size_) return ReadLineAcrossBlocks(start, stop);
    return ReadLineFrom(start, stop);
  }
  void Close();
  // The file being read, while it is open.
  FileId file() const { return file_; }

 private:
  static constexpr std::size_t kBlockSize = 512;
  static constexpr std::size_t kWordBits = 64;
  static constexpr std::size_t kBlockWords = kBlockSize / kWordBits;
  // In front of the block: room for the first part of a line that goes on
  // in it, and for the few bytes more that moving it 16 at a time may put
  // before it; a whole number of cache lines, so the block starts on one.
  static constexpr std::size_t kFrontSize = kBlockSize + 64;

  // Begins reading the file just opened.
  void Start(FileId file);

  // The four bytes with a rule of their own are control bytes up to 0x1A;
  // one bit each, so that a control byte found is told apart with a shift.
  static constexpr unsigned char kLastControlByte = 0x1A;
  static constexpr std::uint32_t kBytesWithARule =
      std::uint32_t{1} << '\r' | std::uint32_t{1} << '\n' |
      std::uint32_t{1} << '\0' | std::uint32_t{1} << '\x1A';

  // Marks the block's control bytes in control_bits_, the whole block at
  // once: each line's search then finds its end in a word or two of bits,
  // and need not wait on a look at the bytes.
  void MarkControlBytes();

  // The first control byte of the block from `at` on, or the block's end.
  std::size_t NextControlByte(std::size_t at) const {
    std::size_t word = at / kWordBits;
    std::uint64_t bits =
        control_bits_[word] & (~std::uint64_t{0} << (at % kWordBits));
    while (bits == 0) bits = control_bits_[++word];
    return word * kWordBits + static_cast<std::size_t>(std::countr_zero(bits));
  }

  // The first byte of the block from `at` on with a rule of its own, or the
  // NUL after the block's last byte; a tab or another control byte is text.
  std::size_t NextByteWithARule(std::size_t at) {
    for (;; ++at) {
      at = NextControlByte(at);
      if ((kBytesWithARule >> static_cast<unsigned char>(Block()[at]) & 1) !=
          0) {
        return at;
      }
    }
  }

  char* Block() { return buffer_.data() + kFrontSize; }
  // AtEnd past the inline case: the block used up, or 0x1A next.
  bool AtEndOfBlock();
  // The next block from the host, with the stop byte after it; false at the
  // physical end.
  bool FillBlock();
  // ReadLine past the inline case; the bytes of the block from `start` up
  // to `stop`, the first control byte, are plain text.
  std::string_view ReadLineFrom(std::size_t start, std::size_t stop);
  // ReadLine where the block ends inside the line, or right after its CR:
  // the line's first part moves in front of the block before the next one
  // comes in, and the line is handed out from there.
  std::string_view ReadLineAcrossBlocks(std::size_t start, std::size_t stop);
  // ReadLine past the common cases, byte rule by byte rule. The line so far
  // is `head`; the bytes of the block from `from` to `at` follow it and hold
  // no byte with a rule of its own.
  std::string_view ReadLineOn(std::string_view head, std::size_t from,
                              std::size_t at);
  // Adds bytes [from, to) of the block to line_.
  void Keep(std::size_t from, std::size_t to);

  Host& host_;
  Search search_;
  FileId file_ = 0;
  bool is_open_ = false;
  bool is_at_end_ = false;
  // The 512-byte block in the middle: in front of it the first part of a
  // line that goes on in it, after it a NUL, so that a search that finds
  // no line end stops at the block's end with a byte to show for it.
  alignas(64) std::array<char, kFrontSize + kBlockSize + 1> buffer_{};
  // Bit i of word i / 64 is set where byte i of the block is at most 0x1A,
  // and every bit of the last word, past the block's end.
  std::array<std::uint64_t, kBlockWords + 1> control_bits_{};
  std::size_t block_offset_ = 0;
  std::size_t block_size_ = 0;
  // A line longer than a block, or one that loses a NUL, is gathered here;
  // all others are handed out from the buffer.
  std::string line_;
};

}  // namespace winglore

#endif  // WINGLORE_EVENTS_LINE_READER_H_
