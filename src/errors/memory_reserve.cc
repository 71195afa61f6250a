#include "errors/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace winglore {
namespace {

// Far more than the two exception objects a run can have in flight at once
// (the failure, and one in the trap's own close).
constexpr std::size_t kReserveSize = std::size_t{16} * 1024;

void* reserve = nullptr;

}  // namespace

bool HoldMemoryReserve() noexcept {
  if (reserve == nullptr) reserve = std::malloc(kReserveSize);
  return reserve != nullptr;
}

void ReleaseMemoryReserve() noexcept {
  std::free(reserve);
  reserve = nullptr;
}

void ReleaseReserveAndFail() {
  ReleaseMemoryReserve();
  throw std::bad_alloc();
}

}  // namespace winglore
