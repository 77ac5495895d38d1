// Turning the answer of a semaphore into an error.
#pragma once

#include <initializer_list>

#include "platform/os/shared_key.h"
#include "platform/services/errors.h"

namespace orn {

inline constexpr std::int32_t kTenMinutes = 600'000;

inline void checkAnswer(int answer, ErrorAt failure) {
  if (answer != os::kDone) raise(failure, answer);
}

// After a wait, whose running out is error 1061.
inline void checkWait(int answer, ErrorAt failure) {
  if (answer == os::kTimedOut) raise({Error::TimedOut, failure.location});
  checkAnswer(answer, failure);
}

// For an operation whose answer `harmless` says that there was nothing to do.
inline void checkAnswer(int answer, int harmless, ErrorAt failure) {
  if (answer != harmless) checkAnswer(answer, failure);
}

inline int firstFailure(std::initializer_list<int> answers) {
  for (const int answer : answers) {
    if (answer != os::kDone) return answer;
  }
  return os::kDone;
}

}  // namespace orn
