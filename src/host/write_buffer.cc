#include "host/write_buffer.h"

#include <algorithm>

namespace winglore {

void WriteBuffer::Append(HandOverTarget& target, std::string_view bytes,
                         Place place) {
  while (!bytes.empty()) {
    if (size_ == kSize) Flush(target, place);
    const std::size_t count = std::min(kSize - size_, bytes.size());
    std::copy_n(bytes.data(), count, bytes_.data() + size_);
    size_ += count;
    bytes.remove_prefix(count);
  }
}

void WriteBuffer::Flush(HandOverTarget& target, Place place) {
  if (size_ == 0) return;
  const HandOverResult result =
      target.HandOver(std::string_view(bytes_.data(), size_));
  if (result.bytes_taken >= size_) {
    size_ = 0;
    return;
  }
  const ErrorCode code =
      result.failure == kNoError ? kDiskFull : result.failure;
  // Nothing of this buffer is touched after the release, which may end it.
  target.Release();
  RaiseError(code, place);
}

}  // namespace winglore
