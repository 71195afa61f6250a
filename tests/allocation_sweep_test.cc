// An allocation failure at every allocation of a run: this binary's own
// global allocation functions fail the Nth allocation after a run starts (or
// every one from the Nth on), for N = 1, 2, ... until a run ends without
// reaching N. The run is the real one on the POSIX host, in a directory of
// the test's own, with only the clock and the console held in memory.
// Every run must end in the trap's "OUT OF STRING SPACE ERROR!", with every
// block it allocated given back and every descriptor closed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "host/forwarding_host.h"
#include "host/posix_host.h"
#include "run/run_program.h"
#include "support/program_runner.h"
#include "support/run_scenarios.h"

namespace {

// While armed, counts the allocations and fails the chosen ones; counts too
// the blocks allocated since, still held.
struct AllocationCounter {
  bool is_armed = false;
  long allocations = 0;
  long failing = 0;
  bool fails_every_later_one = false;
  bool reached_the_failure = false;
  long blocks_held = 0;
};
AllocationCounter counter;

// Each block starts with a header telling whether it was counted, so that a
// block made before arming and freed after keeps the count right.
constexpr std::size_t kHeaderSize = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  bool is_counted = false;
  if (counter.is_armed) {
    ++counter.allocations;
    const bool is_chosen = counter.allocations == counter.failing;
    if (is_chosen) counter.reached_the_failure = true;
    if (counter.failing != 0 &&
        (is_chosen || (counter.fails_every_later_one &&
                       counter.allocations > counter.failing))) {
      // As the library's own operator new does when malloc fails.
      if (const std::new_handler handler = std::get_new_handler()) handler();
      throw std::bad_alloc();
    }
    is_counted = true;
  }
  void* const block = std::malloc(size + kHeaderSize);
  if (block == nullptr) throw std::bad_alloc();
  std::memcpy(block, &is_counted, sizeof is_counted);
  if (is_counted) ++counter.blocks_held;
  return static_cast<char*>(block) + kHeaderSize;
}

void Free(void* pointer) noexcept {
  if (pointer == nullptr) return;
  char* const block = static_cast<char*>(pointer) - kHeaderSize;
  bool is_counted = false;
  std::memcpy(&is_counted, block, sizeof is_counted);
  if (is_counted) --counter.blocks_held;
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void operator delete(void* pointer) noexcept { Free(pointer); }
void operator delete[](void* pointer) noexcept { Free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Free(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
  Free(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
  Free(pointer);
}

namespace winglore::test {
namespace {

// The POSIX host's files, a fixed date, and a console in a fixed buffer, so
// that the host's own bookkeeping is the real one and the test's adds no
// allocation.
class SweepHost : public ForwardingHost {
 public:
  // Only the address of files_ is taken before it is made.
  SweepHost(int argc, const char* const* argv)
      : ForwardingHost(files_), files_(argc, argv) {}

  void WriteConsole(std::string_view bytes) override {
    const std::size_t count = std::min(bytes.size(), console_.size() - size_);
    std::memcpy(console_.data() + size_, bytes.data(), count);
    size_ += count;
  }
  void SetConsoleColours(int, int, int) override {}
  void RestoreConsole() override {}
  bool ConsoleIsInteractive() override { return false; }
  void AwaitKeyPress() override {}
  CalendarDate Today() override { return {2026, 7, 4}; }

  std::string_view console() const { return {console_.data(), size_}; }

 private:
  PosixHost files_;
  std::array<char, 4096> console_{};
  std::size_t size_ = 0;
};

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

struct SweptRun {
  std::string console;
  Bulletins bulletins;
  long blocks_held = 0;
  int descriptors_left = 0;
  bool reached_the_failure = false;
};

// Runs `scenario` in a fresh directory with allocations failing from
// `failing` on (0: none), `every_later_one` or only that one.
SweptRun RunFailing(const RunScenario& scenario, long failing,
                    bool every_later_one) {
  test::Sandbox sandbox;
  LayOut(scenario, sandbox.path());
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(sandbox.path());
  const int descriptors = OpenDescriptors();
  const char* const argv[] = {"winglore", scenario.argument.c_str()};
  SweptRun run;
  {
    SweepHost host(2, argv);
    counter = {true, 0, failing, every_later_one, false, 0};
    RunProgram(host);
    counter.is_armed = false;
    run.console = std::string(host.console());
  }
  run.blocks_held = counter.blocks_held;
  run.reached_the_failure = counter.reached_the_failure;
  run.descriptors_left = OpenDescriptors() - descriptors;
  std::filesystem::current_path(previous);
  run.bulletins = BulletinsIn(scenario, sandbox.path());
  return run;
}

TEST(AllocationSweep, EveryAllocationOfARunFailingEndsInTheTrap) {
  const std::string trap = TrapEnding(kOutOfStringSpace);
  const std::string fatal_report =
      FatalReportEnding(kOutOfStringSpace, Place::kAllocate);
  for (const RunScenario& scenario : RunScenarios()) {
    SCOPED_TRACE(scenario.what);
    const CleanRun clean = CleanRunOf(scenario);
    for (const bool every_later_one : {false, true}) {
      long allocations = 0;
      for (long n = 1;; ++n) {
        SCOPED_TRACE(::testing::Message()
                     << "allocation " << n << (every_later_one ? " on" : ""));
        ASSERT_LT(n, 10000) << "the run never ends without reaching N";
        const SweptRun run = RunFailing(scenario, n, every_later_one);
        EXPECT_EQ(0, run.blocks_held) << "blocks the run never gave back";
        EXPECT_EQ(0, run.descriptors_left);
        if (!run.reached_the_failure) {
          EXPECT_EQ(clean.console, run.console);
          EXPECT_EQ(clean.after, run.bulletins);
          break;
        }
        ++allocations;
        const std::string& ending =
            run.console.ends_with(trap) ? trap : fatal_report;
        EXPECT_TRUE(StoppedAtTheFailure(scenario, clean, run.console,
                                        run.bulletins, ending));
      }
      RecordProperty(
          scenario.what + (every_later_one ? ", from N on" : ", N alone"),
          static_cast<int>(allocations));
    }
  }
}

}  // namespace
}  // namespace winglore::test
