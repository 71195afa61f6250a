#ifndef WINGLORE_HOST_READ_AHEAD_H_
#define WINGLORE_HOST_READ_AHEAD_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace winglore {

// A file's read-ahead, as a DOS host's disk buffers gave it, the same on
// every host: the reader takes its small blocks from here, and the file
// system is asked for 64 KiB at a time, so a file costs one system call per
// 64 KiB whatever block the reader uses.
class ReadAhead {
 public:
  static constexpr std::size_t kSize = std::size_t{64} * 1024;
  // Where it starts. On some processors the kernel's copy into a buffer that
  // starts a few bytes past a page boundary takes several times as long; on
  // a page boundary it is at its fastest.
  static constexpr std::align_val_t kAlignment{4096};

  // Gives up to `size` of the bytes held, 0 at the physical end. When all of
  // them have been taken, `fill(into, capacity)` is asked first for up to
  // `capacity` more and gives how many it got (0 at the end); a failure it
  // raises leaves nothing held, so the next call asks again.
  template <typename Fill>
  std::size_t Take(char* buffer, std::size_t size, Fill&& fill) {
    if (offset_ == held_) {
      offset_ = held_ = 0;
      // Made on the first read, so an open file that is never read, and a
      // file open for writing, cost no memory for it.
      if (bytes_ == nullptr) {
        bytes_.reset(static_cast<char*>(::operator new[](kSize, kAlignment)));
      }
      held_ = fill(bytes_.get(), kSize);
    }
    const std::size_t count = std::min(size, held_ - offset_);
    std::memcpy(buffer, bytes_.get() + offset_, count);
    offset_ += count;
    return count;
  }

 private:
  struct AlignedDelete {
    void operator()(char* bytes) const noexcept {
      ::operator delete[](bytes, kAlignment);
    }
  };
  std::unique_ptr<char[], AlignedDelete> bytes_;  // not cleared: filled first
  std::size_t held_ = 0;
  std::size_t offset_ = 0;  // the next byte to give
};

}  // namespace winglore

#endif  // WINGLORE_HOST_READ_AHEAD_H_
