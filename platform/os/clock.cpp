// The one clock behind every sleep and time limit.
#include "platform/os/clock.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace orn {
namespace os {

using namespace std::chrono;

namespace {

// Turns time limits into real waits and into points on the steady clock, which setting the
// system's time does not move. The factor is read from the environment at each conversion; text
// that is no number, or a factor not above 0, counts as 1.
double timeScale() {
  constexpr double kLargest = 1000;
  double scale = 1;
  if (const char* text = std::getenv("ORN_TIME_SCALE")) {
    std::from_chars(text, text + std::strlen(text), scale);
  }
  return scale > 0 ? std::min(scale, kLargest) : 1;
}

}  // namespace

std::uint64_t nowMicroseconds() {
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

nanoseconds scaled(Milliseconds duration) {
  return duration_cast<nanoseconds>(duration * timeScale());
}

void sleepFor(Milliseconds duration) { std::this_thread::sleep_for(scaled(duration)); }

Deadline::Deadline(Milliseconds limit)
    : end_(limit < 0ms ? steady_clock::time_point::max() : steady_clock::now() + scaled(limit)) {}

nanoseconds Deadline::remaining(nanoseconds most) const {
  return std::clamp<nanoseconds>(end_ - steady_clock::now(), 0ns, most);
}

void pauseBeforeAttempt(unsigned attempt) {
  // This pause is not scaled. Attempt 0 waits 50 us and attempt 6 waits 3.2 ms; attempt 7 would
  // wait 6.4 ms and is cut to 5. Capping the exponent keeps the shift in range.
  std::this_thread::sleep_for(std::min<microseconds>(50us * (1 << std::min(attempt, 7U)), 5ms));
}

}  // namespace os

void osSleepSeconds(unsigned seconds) { os::sleepFor(std::chrono::seconds(seconds)); }

}  // namespace orn
