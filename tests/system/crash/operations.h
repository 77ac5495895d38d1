// The operations that change an instance, each with the state that it finds and the one it leaves.
#pragma once

#include <functional>
#include <vector>

#include "tests/system/crash/crash_site.h"

namespace orn::test {

struct Findings {
  IndexView found;        // by a search
  IndexView afterUpdate;  // once the queue has been performed

  bool operator==(const Findings&) const = default;
  friend void PrintTo(const Findings& findings, std::ostream* out) {
    *out << testing::PrintToString(std::pair(findings.found, findings.afterUpdate));
  }
};

enum class Worker { Server, BackgroundProgram, Starter };

enum class Trait {
  None,
  WorksInParts,  // each of which may stay, so that only running it again leads to a known state
  AllOrNothing,  // so an error that it answers means that nothing changed
};

struct Operation {
  const char* name;
  Worker worker;
  std::function<void(CrashSite&)> prepare;
  std::function<void(CrashSite&)> perform;  // raises unless it is acknowledged
  Findings before;
  Findings after;
  Trait trait = Trait::None;
  KOVIndexType type = kDefaultIndexType;
  const char* libraryService = "files";

  friend void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }
};

const std::vector<Operation>& allOperations();

}  // namespace orn::test
