#include "events/line_reader.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
// GCC and Clang build a function for AVX2 on request; it runs only where the
// processor says it has AVX2.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define WINGLORE_MARKS_WITH_AVX2 1
#include <immintrin.h>
#endif

#include "errors/error_code.h"
#include "errors/failure.h"
#include "text/text.h"

namespace winglore {
namespace {
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kNul = '\0';
constexpr char kEndOfFileMark = '\x1A';

#ifdef WINGLORE_MARKS_WITH_AVX2
bool MachineHasAvx2() {
  static const bool has_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has_avx2;
}

// 32 bytes at a look: half the work of the SSE2 marking.
[[gnu::target("avx2")]] inline std::uint32_t ControlBytesOf32(
    const char* at, char last_control_byte) {
  const __m256i last_control = _mm256_set1_epi8(last_control_byte);
  const __m256i bytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(
      _mm256_cmpeq_epi8(_mm256_max_epu8(bytes, last_control), last_control)));
}

[[gnu::target("avx2")]] void MarkControlBytesWithAvx2(const char* block,
                                                      std::size_t words,
                                                      char last_control_byte,
                                                      std::uint64_t* bits) {
  for (std::size_t word = 0; word < words; ++word) {
    bits[word] = ControlBytesOf32(block + word * 64, last_control_byte) |
                 std::uint64_t{ControlBytesOf32(block + word * 64 + 32,
                                                last_control_byte)}
                     << 32;
  }
}
#endif
}  // namespace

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
#ifdef WINGLORE_MARKS_WITH_AVX2
  marks_with_avx2_ = MachineHasAvx2();
#endif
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
#ifdef WINGLORE_MARKS_WITH_AVX2
  if (marks_with_avx2_) {
    MarkControlBytesWithAvx2(block, kBlockWords, kLastControlByte,
                             control_bits_.data());
    return;
  }
#endif
#if defined(__SSE2__) || defined(_M_X64)
  const __m128i last_control = _mm_set1_epi8(kLastControlByte);
  for (std::size_t word = 0; word < kBlockWords; ++word) {
    std::uint64_t bits = 0;
    for (std::size_t part = 0; part < kWordBits / 16; ++part) {
      const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(
          block + word * kWordBits + part * 16));
      // max(byte, 0x1A) == 0x1A exactly where byte <= 0x1A, unsigned.
      const auto marked = static_cast<std::uint32_t>(_mm_movemask_epi8(
          _mm_cmpeq_epi8(_mm_max_epu8(bytes, last_control), last_control)));
      bits |= std::uint64_t{marked} << (part * 16);
    }
    control_bits_[word] = bits;
  }
#else
  // A byte at a time where the machine has no SSE2.
  for (std::size_t word = 0; word < kBlockWords; ++word) {
    std::uint64_t bits = 0;
    for (std::size_t bit = 0; bit < kWordBits; ++bit) {
      const auto byte =
          static_cast<unsigned char>(block[word * kWordBits + bit]);
      bits |= std::uint64_t{byte <= kLastControlByte} << bit;
    }
    control_bits_[word] = bits;
  }
#endif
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
