#include "events/line_reader.h"

#include <bit>
#include <cstring>

#include "errors/error_code.h"
#include "errors/failure.h"
#include "text/text.h"

namespace winglore {
namespace {
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kNul = '\0';
constexpr char kEndOfFileMark = '\x1A';

// Bit i is set where byte i of the 64 at `at` is at most `last_control_byte`
// (below 0x7F), eight bytes at a time in a 64-bit integer.
std::uint64_t ControlBitsPortably(const char* at,
                                  unsigned char last_control_byte) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101;
  constexpr std::uint64_t kLowSevenBits = kEachByte * 0x7F;
  constexpr std::uint64_t kHighBits = kEachByte * 0x80;
  // Added to a byte's low seven bits, this carries into its high bit exactly
  // where they are above the last control byte, and never into the next byte.
  const std::uint64_t above_control = kEachByte * (0x7F - last_control_byte);
  // Multiplied by this, the high bit of byte i lands in bit 56 + i, and no
  // two of the products meet.
  constexpr std::uint64_t kGatherHighBits = 0x0002040810204081;
  // Every target the program is built for keeps a word's lowest byte first.
  static_assert(std::endian::native == std::endian::little,
                "the portable search takes byte i of a word as its byte i");
  std::uint64_t bits = 0;
  for (std::size_t part = 0; part < 8; ++part) {
    std::uint64_t eight;
    std::memcpy(&eight, at + part * 8, sizeof eight);
    const std::uint64_t above =
        ((eight & kLowSevenBits) + above_control) | eight;
    const std::uint64_t marked = ~above & kHighBits;
    bits |= (marked * kGatherHighBits >> 56) << (part * 8);
  }
  return bits;
}
}  // namespace
}  // namespace winglore

// The target's own search: SSE2 on x86-64, which every such processor has;
// the portable loop everywhere else.
#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>

namespace winglore {
namespace {
// The same as ControlBitsPortably, 16 bytes at a look; `at` is 16-aligned.
std::uint64_t ControlBitsNatively(const char* at,
                                  unsigned char last_control_byte) {
  const __m128i last_control =
      _mm_set1_epi8(static_cast<char>(last_control_byte));
  std::uint64_t bits = 0;
  for (std::size_t part = 0; part < 4; ++part) {
    const __m128i bytes =
        _mm_load_si128(reinterpret_cast<const __m128i*>(at + part * 16));
    // max(byte, last) == last exactly where byte <= last, unsigned.
    const auto marked = static_cast<std::uint32_t>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_max_epu8(bytes, last_control), last_control)));
    bits |= std::uint64_t{marked} << (part * 16);
  }
  return bits;
}
}  // namespace
}  // namespace winglore
#else
namespace winglore {
namespace {
std::uint64_t ControlBitsNatively(const char* at,
                                  unsigned char last_control_byte) {
  return ControlBitsPortably(at, last_control_byte);
}
}  // namespace
}  // namespace winglore
#endif

namespace winglore {

void LineReader::Open(std::string_view name) {
  Start(host_.OpenForReading(name));
}

void LineReader::OpenPath(std::string_view path) {
  Start(host_.OpenPathForReading(path));
}

void LineReader::Start(FileId file) {
  file_ = file;
  is_open_ = true;
  is_at_end_ = false;
  block_offset_ = block_size_ = 0;
  Block()[0] = kNul;
  control_bits_[0] = 1;
  control_bits_[kBlockWords] = ~std::uint64_t{0};
}

bool LineReader::FillBlock() {
  const std::size_t size = host_.Read(file_, Block(), kBlockSize);
  block_size_ = size;
  block_offset_ = 0;
  Block()[size] = kNul;
  MarkControlBytes();
  if (size == 0) {
    is_at_end_ = true;
    return false;
  }
  return true;
}

void LineReader::MarkControlBytes() {
  const char* const block = Block();
  if (search_ == Search::kPortable) {
    for (std::size_t word = 0; word < kBlockWords; ++word) {
      control_bits_[word] =
          ControlBitsPortably(block + word * kWordBits, kLastControlByte);
    }
    return;
  }
  for (std::size_t word = 0; word < kBlockWords; ++word) {
    control_bits_[word] =
        ControlBitsNatively(block + word * kWordBits, kLastControlByte);
  }
}

bool LineReader::AtEndOfBlock() {
  if (is_at_end_) return true;
  if (block_offset_ == block_size_ && !FillBlock()) return true;
  if (Block()[block_offset_] == kEndOfFileMark) is_at_end_ = true;
  return is_at_end_;
}

void LineReader::Keep(std::size_t from, std::size_t to) {
  if (line_.size() + (to - from) >= kMaxTextLength) {
    RaiseError(kIllegalFunctionCall, Place::kReadLine);
  }
  line_.append(Block() + from, to - from);
}

std::string_view LineReader::ReadLineFrom(std::size_t start, std::size_t stop) {
  // A tab or another control byte with no rule of its own is text.
  stop = NextByteWithARule(stop);
  if (Block()[stop] == kCr && stop + 1 < block_size_) {
    block_offset_ = stop + 1 + (Block()[stop + 1] == kLf ? 1 : 0);
    return std::string_view(Block() + start, stop - start);
  }
  if (Block()[stop] == kCr || (stop == block_size_ && !is_at_end_)) {
    return ReadLineAcrossBlocks(start, stop);
  }
  return ReadLineOn(std::string_view(), start, stop);
}

std::string_view LineReader::ReadLineAcrossBlocks(std::size_t start,
                                                  std::size_t stop) {
  if (is_at_end_) return ReadLineOn(std::string_view(), start, stop);
  const bool ends_here = stop < block_size_;
  const std::size_t head_size = stop - start;
  char* const head = Block() - head_size;
  // 16 bytes at a time from the end down, with no call for the few bytes
  // most heads have. The last piece may take up to 15 bytes from before the
  // head and put them before its new place, where nothing is kept.
  for (std::size_t moved = 0; moved < head_size; moved += 16) {
    std::memmove(Block() - moved - 16, Block() + stop - moved - 16, 16);
  }
  const bool filled = FillBlock();
  if (ends_here) {
    // The line ended in a CR as the block's last byte; an LF right after it
    // belongs to the line end.
    if (filled) {
      if (Block()[0] == kLf) {
        block_offset_ = 1;
      } else if (Block()[0] == kEndOfFileMark) {
        is_at_end_ = true;
      }
    }
    return std::string_view(head, head_size);
  }
  if (!filled) return std::string_view(head, head_size);
  const auto rest = NextByteWithARule(0);
  if (Block()[rest] == kCr && rest + 1 < block_size_) {
    block_offset_ = rest + 1 + (Block()[rest + 1] == kLf ? 1 : 0);
    return std::string_view(head, head_size + rest);
  }
  return ReadLineOn(std::string_view(head, head_size), 0, rest);
}

std::string_view LineReader::ReadLineOn(std::string_view head, std::size_t from,
                                        std::size_t at) {
  if (is_at_end_) RaiseError(kInputPastEndOfFile, Place::kReadLine);
  // The line's bytes from `from` up to `at` still stand in the block; what
  // came before them, if anything, is gathered in line_.
  line_.assign(head);
  bool is_gathered = !head.empty();
  bool follows_text_lf = false;
  const auto keep_part = [&] {
    if (at == from) return;
    Keep(from, at);
    is_gathered = true;
  };
  for (;;) {
    // Right after a text LF every byte but NUL and 0x1A is text, so the
    // bytes are looked at one by one there.
    if (!follows_text_lf) {
      at = NextByteWithARule(at);
    }
    if (at == block_size_) {
      keep_part();
      const bool filled = FillBlock();
      from = at = 0;
      if (!filled) break;
      continue;
    }
    const char c = Block()[at];
    if (c == kEndOfFileMark) {
      is_at_end_ = true;
      block_offset_ = at;
      break;
    }
    if (c == kNul) {
      keep_part();
      from = ++at;
    } else if (follows_text_lf) {
      follows_text_lf = c == kLf;
      ++at;
    } else if (c == kLf) {
      follows_text_lf = true;
      ++at;
    } else {
      // A line-ending CR; an LF right after it belongs to the line end,
      // even when it stands in the next block.
      block_offset_ = at + 1;
      if (block_offset_ < block_size_) {
        if (Block()[block_offset_] == kLf) ++block_offset_;
        break;
      }
      keep_part();
      from = at = 0;
      if (FillBlock()) {
        if (Block()[0] == kLf) {
          block_offset_ = 1;
        } else if (Block()[0] == kEndOfFileMark) {
          is_at_end_ = true;
        }
      }
      if (!is_gathered) return std::string_view();
      return line_;
    }
  }
  if (!is_gathered) return std::string_view(Block() + from, at - from);
  Keep(from, at);
  return line_;
}

void LineReader::Close() {
  if (!is_open_) return;
  is_open_ = false;
  host_.Close(file_);
}

}  // namespace winglore
