// Preloaded ahead of libfaketime into a program of a 32-bit build with a
// 64-bit time_t (armhf). Debian 12's libfaketime for such a processor is
// built with a 32-bit time_t and catches only the 32-bit clock calls, while
// glibc sends this build's calls to their 64-bit forms; this library answers
// those from the same FAKETIME setting, in the forms the tests use:
//
//   "@YYYY-MM-DD hh:mm:ss"      local time; the clock runs on from there
//   "@YYYY-MM-DD hh:mm:ss xR"   ... at R times real speed
//   "@YYYY-MM-DD hh:mm:ss iS"   starts there and steps S seconds at each
//                               reading, whatever the real clock does
//
// Without FAKETIME the clock is the real one; any other form stops the
// program with status 125 rather than let a test run on the real date.

#include <dlfcn.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

static_assert(sizeof(time_t) == 8,
              "built for the 64-bit clock calls: needs _TIME_BITS=64");

namespace {

using ClockReader = int (*)(clockid_t, timespec*);

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

struct FakedClock {
  bool is_faked = false;
  std::int64_t start = 0;       // the faked time at the start, in ns
  std::int64_t real_start = 0;  // the real time then, in ns
  double rate = 1;
  std::int64_t step = 0;  // ns per reading; 0 when the clock runs
  std::atomic<std::int64_t> readings{0};
};

FakedClock faked_clock;

ClockReader RealClock() {
  static const auto real =
      reinterpret_cast<ClockReader>(::dlsym(RTLD_NEXT, "__clock_gettime64"));
  return real;
}

std::int64_t RealNow() {
  timespec now{};
  RealClock()(CLOCK_REALTIME, &now);
  return now.tv_sec * kNanosecondsPerSecond + now.tv_nsec;
}

[[noreturn]] void RefuseSetting(const char* setting) {
  std::fprintf(stderr,
               "time64 clock shim: FAKETIME \"%s\" is not a form it "
               "knows\n",
               setting);
  ::_exit(125);
}

__attribute__((constructor)) void ReadFaketimeSetting() {
  const char* setting = std::getenv("FAKETIME");
  if (setting == nullptr) return;
  std::tm local{};
  int consumed = 0;
  if (std::sscanf(setting, "@%d-%d-%d %d:%d:%d%n", &local.tm_year,
                  &local.tm_mon, &local.tm_mday, &local.tm_hour, &local.tm_min,
                  &local.tm_sec, &consumed) != 6) {
    RefuseSetting(setting);
  }
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  local.tm_isdst = -1;
  const time_t start = std::mktime(&local);
  const char* rest = setting + consumed;
  if (*rest != '\0') {
    char mode = 0;
    double amount = 0;
    int used = 0;
    if (std::sscanf(rest, " %c%lf%n", &mode, &amount, &used) != 2 ||
        rest[used] != '\0' || (mode != 'x' && mode != 'i')) {
      RefuseSetting(setting);
    }
    if (mode == 'x') faked_clock.rate = amount;
    if (mode == 'i') {
      faked_clock.step =
          static_cast<std::int64_t>(amount * kNanosecondsPerSecond);
    }
  }
  faked_clock.start = start * kNanosecondsPerSecond;
  faked_clock.real_start = RealNow();
  faked_clock.is_faked = true;
}

std::int64_t FakedNow() {
  if (faked_clock.step != 0) {
    return faked_clock.start + faked_clock.readings++ * faked_clock.step;
  }
  const double elapsed =
      static_cast<double>(RealNow() - faked_clock.real_start);
  return faked_clock.start +
         static_cast<std::int64_t>(elapsed * faked_clock.rate);
}

bool IsFaked(clockid_t clock) {
  return faked_clock.is_faked &&
         (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE);
}

}  // namespace

extern "C" {

int __clock_gettime64(clockid_t clock, timespec* now) {
  if (!IsFaked(clock)) return RealClock()(clock, now);
  const std::int64_t faked = FakedNow();
  now->tv_sec = faked / kNanosecondsPerSecond;
  now->tv_nsec = faked % kNanosecondsPerSecond;
  return 0;
}

time_t __time64(time_t* result) {
  timespec now{};
  __clock_gettime64(CLOCK_REALTIME, &now);
  if (result != nullptr) *result = now.tv_sec;
  return now.tv_sec;
}

int __gettimeofday64(timeval* now, void*) {
  timespec faked{};
  __clock_gettime64(CLOCK_REALTIME, &faked);
  if (now != nullptr) {
    now->tv_sec = faked.tv_sec;
    now->tv_usec = faked.tv_nsec / 1000;
  }
  return 0;
}

}  // extern "C"
