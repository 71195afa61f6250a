#ifndef WINGLORE_TESTS_SUPPORT_RAISED_CODE_H_
#define WINGLORE_TESTS_SUPPORT_RAISED_CODE_H_

#include "errors/current_failure.h"
#include "errors/error_code.h"

namespace winglore::test {

// The code `work` raised, as the trap would report it: kNoError when it
// raised nothing.
template <typename Work>
ErrorCode RaisedCode(Work&& work) {
  try {
    work();
  } catch (...) {
    return CurrentFailure().code();
  }
  return kNoError;
}

}  // namespace winglore::test

#endif  // WINGLORE_TESTS_SUPPORT_RAISED_CODE_H_
