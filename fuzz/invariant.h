#ifndef WINGLORE_FUZZ_INVARIANT_H_
#define WINGLORE_FUZZ_INVARIANT_H_

#include <cstdio>
#include <cstdlib>

namespace winglore::fuzzing {

// A broken invariant ends the run the way a crash does, so libFuzzer keeps the
// input that broke it.
inline void Expect(bool holds, const char* invariant) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", invariant);
  std::abort();
}

}  // namespace winglore::fuzzing

#endif  // WINGLORE_FUZZ_INVARIANT_H_
