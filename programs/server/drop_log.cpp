// What the log says of the clients that the server drops.
#include "programs/server/drop_log.h"

#include <utility>

#include "platform/os/clock.h"
#include "programs/log.h"

namespace orn {
namespace {

using namespace std::chrono_literals;

// Holds, for each kind of drop, a time before which no line may be written and a count of the
// drops held back. A drop is written at once if its kind is quiet, and is only counted otherwise.
// flush() writes the counts whose time has come and returns the earliest time still ahead, so the
// caller knows when to call again; the destructor writes what is left. The state has no lock of
// its own, so calls must not overlap.
constexpr os::Milliseconds kBetweenLines = 1s;
constexpr std::size_t kMiB = 1 << 20;

DropLog::Time secondFrom(DropLog::Time now) {
  return now + std::chrono::duration_cast<DropLog::Time::duration>(os::scaled(kBetweenLines));
}

}  // namespace

std::string DropLog::line(Why why, unsigned count) const {
  const std::string clients = count == 1 ? "a client" : std::to_string(count) + " clients";
  switch (why) {
    case Why::OverBudget:
      // The budget is told in whole units, rounded down: 1,572,864 bytes read as "1 MiB", and
      // 524,288 bytes, which are less than one MiB, as "512 KiB".
      return "dropped " + clients +
             " that had gone longest without sending or taking a reply: the requests and replies "
             "that wait may hold " +
             (budget_ >= kMiB ? std::to_string(budget_ / kMiB) + " MiB"
                              : std::to_string(budget_ / 1024) + " KiB") +
             " in all";
    case Why::RequestTimeUp:
      return "dropped " + clients +
             ": the time for a request ran out before the server had read it whole";
    case Why::NoMemory:
      return "dropped " + clients + ": the system had no memory for what they sent or were sent";
    case Why::ForDescriptors:
      return "dropped " +
             (count == 1 ? std::string("a connection") : std::to_string(count) + " connections") +
             " that had been idle or stalled longest: the server's descriptors ran out";
    case Why::NoDescriptors:
      return "could not accept new connections " + std::to_string(count) +
             (count == 1 ? " time" : " times") +
             ": the server's descriptors ran out, and no connection was idle; they wait";
    case Why::Stalled:
      break;
  }
  return "dropped " + clients + " that had stalled";
}

void DropLog::dropped(Why why) {
  Kind& kind = kinds_[static_cast<std::size_t>(why)];
  const Time now = std::chrono::steady_clock::now();
  // A count that waits for flush() holds back later drops too, even once the time has passed, so
  // they join its line. With an unscaled second, drops at 0, 0.3 and 1.2 s and no flush between
  // them, the first is written and the other two are counted.
  if (kind.heldBack > 0 || now < kind.quietUntil) {
    ++kind.heldBack;
    return;
  }
  logLine("ornserver", line(why, 1));
  kind.quietUntil = secondFrom(now);
}

DropLog::~DropLog() {
  for (std::size_t at = 0; at < kinds_.size(); ++at) {
    if (kinds_[at].heldBack > 0)
      logLine("ornserver", line(static_cast<Why>(at), kinds_[at].heldBack));
  }
}

std::optional<DropLog::Time> DropLog::flush() {
  const Time now = std::chrono::steady_clock::now();
  std::optional<Time> next;
  for (std::size_t at = 0; at < kinds_.size(); ++at) {
    Kind& kind = kinds_[at];
    if (kind.heldBack == 0) continue;
    if (now < kind.quietUntil) {
      // The first kind that still waits is compared with itself; each later one can only bring the
      // time forward.
      next = std::min(kind.quietUntil, next.value_or(kind.quietUntil));
      continue;
    }
    // The count goes back to zero as it is written, so neither the next flush nor the destructor
    // tells of the same drops again.
    logLine("ornserver", line(static_cast<Why>(at), std::exchange(kind.heldBack, 0)));
    kind.quietUntil = secondFrom(now);
  }
  return next;
}

}  // namespace orn
