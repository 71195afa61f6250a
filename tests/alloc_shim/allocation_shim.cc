// Preloaded into the built program by the out-of-memory tests: makes chosen
// allocations fail, the C library's own included, which a test binary's
// operator new never sees. Counting starts with main, so the run-time's own
// start-up (its emergency pool for exceptions among it) is left whole.
//
//   ALLOCATION_SHIM_FAIL=N        the Nth malloc, calloc or realloc fails
//   ALLOCATION_SHIM_FAIL=N+       that one and every one after it
//   ALLOCATION_SHIM_FAIL=N!       the heap is exhausted from the Nth on: an
//                                 allocation succeeds only out of what was
//                                 freed since, as on a real full heap
//   ALLOCATION_SHIM_FAIL=opendir  every allocation inside opendir fails
//   ALLOCATION_SHIM_NO_POOL=1     before main, every allocation of 64 KiB or
//                                 more fails: the run-time's emergency pool
//                                 for exceptions among them
//   ALLOCATION_SHIM_REPORT=FILE   made when the chosen allocation comes, so a
//                                 test can tell a run that never got there
//
// Nothing here allocates, and the C++ library is not used.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

extern "C" {
// glibc's own allocator, under the names it keeps for wrappers like this.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

bool is_counting = false;
long allocations = 0;
long failing_allocation = 0;  // 0: none
bool fails_every_later_one = false;
// N!: what was freed since the heap ran out, for allocations to come.
bool is_exhausted_from_then_on = false;
bool is_exhausted = false;
std::size_t freed_since_exhausted = 0;
bool fails_large_before_main = false;
constexpr std::size_t kLargeAllocation = std::size_t{64} * 1024;
bool fails_inside_opendir = false;
bool is_inside_opendir = false;
const char* report_path = nullptr;

void Report() {
  if (report_path == nullptr) return;
  const int report =
      ::open(report_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (report < 0) return;
  static constexpr char kReached[] = "reached\n";
  [[maybe_unused]] const ssize_t written =
      ::write(report, kReached, sizeof kReached - 1);
  ::close(report);
}

// Whether this allocation of `size` bytes is to fail; counts it.
bool Fails(std::size_t size) {
  if (!is_counting) {
    if (fails_large_before_main && size >= kLargeAllocation) {
      errno = ENOMEM;
      return true;
    }
    return false;
  }
  if (is_exhausted) {
    if (size <= freed_since_exhausted) {
      freed_since_exhausted -= size;
      return false;
    }
    errno = ENOMEM;
    return true;
  }
  if (fails_inside_opendir) {
    if (!is_inside_opendir) return false;
    Report();
    errno = ENOMEM;
    return true;
  }
  ++allocations;
  if (failing_allocation == 0 || allocations < failing_allocation) {
    return false;
  }
  if (allocations == failing_allocation) {
    Report();
    if (is_exhausted_from_then_on) {
      is_exhausted = true;
      return Fails(size);
    }
  } else if (!fails_every_later_one) {
    return false;
  }
  errno = ENOMEM;
  return true;
}

void ReadChoice() {
  const char* choice = std::getenv("ALLOCATION_SHIM_FAIL");
  report_path = std::getenv("ALLOCATION_SHIM_REPORT");
  if (choice == nullptr) return;
  if (std::strcmp(choice, "opendir") == 0) {
    fails_inside_opendir = true;
    return;
  }
  char* end = nullptr;
  failing_allocation = std::strtol(choice, &end, 10);
  fails_every_later_one = *end == '+';
  is_exhausted_from_then_on = *end == '!';
}

// Read before main, when the run-time makes its pool; getenv allocates
// nothing.
__attribute__((constructor)) void ReadPoolChoice() {
  const char* no_pool = std::getenv("ALLOCATION_SHIM_NO_POOL");
  fails_large_before_main = no_pool != nullptr && no_pool[0] == '1';
}

using Main = int (*)(int, char**, char**);
Main program_main = nullptr;

int CountingMain(int argc, char** argv, char** environment) {
  ReadChoice();
  is_counting = true;
  const int status = program_main(argc, argv, environment);
  is_counting = false;
  return status;
}

using OpenDirectory = DIR* (*)(const char*);
OpenDirectory library_opendir = nullptr;

__attribute__((constructor)) void FindLibraryFunctions() {
  library_opendir =
      reinterpret_cast<OpenDirectory>(::dlsym(RTLD_NEXT, "opendir"));
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  return Fails(size) ? nullptr : __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  return Fails(count * size) ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  // realloc(block, 0) frees, which is no allocation to fail.
  if (size != 0 && Fails(size)) return nullptr;
  return __libc_realloc(block, size);
}

void free(void* block) {
  if (is_exhausted && block != nullptr) {
    freed_since_exhausted += ::malloc_usable_size(block);
  }
  __libc_free(block);
}

DIR* opendir(const char* name) {
  is_inside_opendir = true;
  DIR* const listing = library_opendir(name);
  is_inside_opendir = false;
  return listing;
}

// The C library's entry to main: wrapped, to start counting with main.
using StartMain = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(),
                          void*);
int __libc_start_main(Main main, int argc, char** argv, void (*init)(),
                      void (*fini)(), void (*loader_fini)(), void* stack_end) {
  program_main = main;
  const auto library_start =
      reinterpret_cast<StartMain>(::dlsym(RTLD_NEXT, "__libc_start_main"));
  return library_start(CountingMain, argc, argv, init, fini, loader_fini,
                       stack_end);
}

}  // extern "C"
