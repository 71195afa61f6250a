#ifndef WINGLORE_EVENTS_LINE_READER_H_
#define WINGLORE_EVENTS_LINE_READER_H_

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "host/host.h"

namespace winglore {

// Splits a DOS text file into lines, front to back through a 512-byte block:
// a CR ends a line (an LF right after it belongs to the line end), an LF
// that follows no line-ending CR is text and makes a CR right after it text
// too, NUL bytes are dropped, and 0x1A ends the file for good. Nothing else
// is changed or trimmed.
class LineReader {
 public:
  explicit LineReader(Host& host) : host_(host) {}

  // Read only, with no claim that would keep other processes out.
  void Open(std::string_view name);
  // True when no further byte can be had; looks one byte ahead. Asked once
  // a line, so the common case, a plain byte in the block, stays inline.
  bool AtEnd() {
    if (!is_at_end_ && block_offset_ < block_size_ &&
        Block()[block_offset_] != '\x1A') {
      return false;
    }
    return AtEndOfBlock();
  }
  // The next line, valid until the next call of any member. A line of 32,767
  // bytes or more raises 5. Call only when AtEnd is false.
  std::string_view ReadLine() {
    // Most lines stand whole in the block and end in CR LF, or in a CR with
    // the next line's first byte after it: those are handed out inline. The
    // stop byte after the block ends the search there.
    const char* const block = Block();
    const std::size_t start = block_offset_;
    const auto stop =
        static_cast<std::size_t>(FindByteWithARule(block + start) - block);
    if (block[stop] == '\r' && stop + 1 < block_size_) {
      block_offset_ = stop + 1 + (block[stop + 1] == '\n' ? 1 : 0);
      return std::string_view(block + start, stop - start);
    }
    return ReadLineFrom(start, stop);
  }
  void Close();

 private:
  static constexpr std::size_t kBlockSize = 512;
  // Room after the block's last byte for a stop byte, and for the last look
  // of a search that starts right before it.
  static constexpr std::size_t kSearchSlack = 32;

  // The four bytes with a rule of their own are control bytes up to 0x1A;
  // one bit each, so that a control byte found is told apart with a shift.
  static constexpr unsigned char kLastControlByte = 0x1A;
  static constexpr std::uint32_t kBytesWithARule =
      std::uint32_t{1} << '\r' | std::uint32_t{1} << '\n' |
      std::uint32_t{1} << '\0' | std::uint32_t{1} << '\x1A';

  // The first byte from `from` on that is at most 0x1A. Nearly every byte
  // of an event file is plain text, so the search looks at 32 bytes at a
  // time. It has no end of its own: a stop byte must follow, and the 32
  // bytes from the last place looked at must be there to read.
  static const char* FindControlByte(const char* from) {
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i last_control = _mm_set1_epi8(kLastControlByte);
    const auto control_bytes_of_16 = [&](const char* at) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      // max(byte, 0x1A) == 0x1A exactly where byte <= 0x1A, unsigned.
      return static_cast<std::uint32_t>(_mm_movemask_epi8(
          _mm_cmpeq_epi8(_mm_max_epu8(bytes, last_control), last_control)));
    };
    for (;; from += 32) {
      const std::uint32_t marked =
          control_bytes_of_16(from) | control_bytes_of_16(from + 16) << 16;
      if (marked != 0) return from + std::countr_zero(marked);
    }
#else
    // GCC and Clang turn this into the machine's own vector instructions
    // wherever it has them.
    using SixteenBytes = unsigned char __attribute__((vector_size(16)));
    const auto first_marked = [](std::uint64_t mask) {
      if constexpr (std::endian::native == std::endian::little) {
        return std::countr_zero(mask) / 8;
      } else {
        return std::countl_zero(mask) / 8;
      }
    };
    for (;; from += 16) {
      SixteenBytes bytes;
      std::memcpy(&bytes, from, sizeof bytes);
      const auto low = bytes <= kLastControlByte;
      std::uint64_t halves[2];
      std::memcpy(halves, &low, sizeof halves);
      if (halves[0] != 0) return from + first_marked(halves[0]);
      if (halves[1] != 0) return from + 8 + first_marked(halves[1]);
    }
#endif
  }

  // The first byte from `from` on with a rule of its own; a tab or another
  // control byte is text.
  static const char* FindByteWithARule(const char* from) {
    for (;; ++from) {
      from = FindControlByte(from);
      if ((kBytesWithARule >> static_cast<unsigned char>(*from) & 1) != 0) {
        return from;
      }
    }
  }

  char* Block() { return buffer_.data() + kBlockSize; }
  // AtEnd past the inline case: the block used up, or 0x1A next.
  bool AtEndOfBlock();
  // The next block from the host, with the stop byte after it; false at the
  // physical end.
  bool FillBlock();
  // ReadLine past the inline case; the bytes of the block from `start` up
  // to `stop` hold no byte with a rule of its own.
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
  FileId file_ = 0;
  bool is_open_ = false;
  bool is_at_end_ = false;
  // The 512-byte block in the middle: in front of it the first part of a
  // line that goes on in it, after it a NUL that stops every search at the
  // block's end without a bounds check of its own.
  std::array<char, kBlockSize + kBlockSize + kSearchSlack> buffer_{};
  std::size_t block_offset_ = 0;
  std::size_t block_size_ = 0;
  // A line longer than a block, or one that loses a NUL, is gathered here;
  // all others are handed out from the buffer.
  std::string line_;
};

}  // namespace winglore

#endif  // WINGLORE_EVENTS_LINE_READER_H_
