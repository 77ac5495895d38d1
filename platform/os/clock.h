// The one clock behind every sleep and time limit.
//
// The environment variable ORN_TIME_SCALE multiplies them all: with 0.001, ten minutes pass in
// 0.6 seconds. The time of day is never scaled.
#pragma once

#include <chrono>
#include <cstdint>

namespace orn {
namespace os {

using Milliseconds = std::chrono::milliseconds;

// Microseconds since 1970, UTC. May step back.
std::uint64_t nowMicroseconds();

std::chrono::nanoseconds scaled(Milliseconds duration);
void sleepFor(Milliseconds duration);

// The moment at which a limit, counted from now, runs out. A negative limit never does.
class Deadline {
 public:
  explicit Deadline(Milliseconds limit);

  bool expired() const { return std::chrono::steady_clock::now() >= end_; }
  // The real time that is left, but no more than `most`.
  std::chrono::nanoseconds remaining(std::chrono::nanoseconds most) const;
  std::chrono::steady_clock::time_point end() const { return end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

// The pause between two looks at a condition: short at first, and never above 5 ms.
void pauseBeforeAttempt(unsigned attempt);

// Waits until `condition()` holds; false when the limit ran out first.
template <typename Condition>
bool waitUntil(Milliseconds limit, Condition condition) {
  if (condition()) return true;
  const Deadline deadline(limit);
  for (unsigned attempt = 0; !deadline.expired(); ++attempt) {
    pauseBeforeAttempt(attempt);
    if (condition()) return true;
  }
  return false;
}

}  // namespace os

void osSleepSeconds(unsigned seconds);

}  // namespace orn
