// A fuzz target: one way in for bytes that cannot be trusted.
#pragma once

#include <memory>

#include "tests/support/basics.h"

namespace orn {
class KOVQZEnvironment;
}

namespace orn::test {

// There is one at a time in a process.
class FuzzTarget {
 public:
  virtual ~FuzzTarget() = default;

  // Sound inputs to start from.
  virtual std::vector<Bytes> seeds() = 0;
  // Whether the system took the input without an error. A fault is a crash, a hang, or an exception
  // that leaves this function.
  virtual bool run(ByteView input) = 0;
};

std::unique_ptr<FuzzTarget> makeRequestsTarget();
std::unique_ptr<FuzzTarget> makeQueriesTarget();
std::unique_ptr<FuzzTarget> makeDataSetsTarget();
std::unique_ptr<FuzzTarget> makeQueueTarget();
std::unique_ptr<FuzzTarget> makeInputTableTarget();
std::unique_ptr<FuzzTarget> makeDocumentsTarget();

struct NamedTarget {
  const char* name;
  std::unique_ptr<FuzzTarget> (*make)();
};

inline constexpr NamedTarget kFuzzTargets[] = {
    {"requests", makeRequestsTarget},      {"queries", makeQueriesTarget},
    {"data_sets", makeDataSetsTarget},     {"queue", makeQueueTarget},
    {"input_table", makeInputTableTarget}, {"documents", makeDocumentsTarget},
};

// While one lives, the sleeps of this thread leave out their whole seconds, and with them the fixed
// pauses of suspend, clear and delete. ORN_TIME_SCALE would shorten the time limits as well, and a
// busy machine then misses them: the daemon that has ten seconds to answer would have 20 ms.
class WholeSecondsLeftOut {
 public:
  WholeSecondsLeftOut();
  WholeSecondsLeftOut(const WholeSecondsLeftOut&) = delete;
  ~WholeSecondsLeftOut();
};

// A fault, unless the promise holds.
void require(bool holds, const char* promise);
// False when `action` raises a proper error. An internal one is a fault: nobody had foreseen it.
bool succeeds(const std::function<void()>& action);
// Runs the search command in this process.
bool searchSucceeds(KOVQZEnvironment& environment, ByteView commandData);

}  // namespace orn::test
