// What all measurements of one run share.
#pragma once

#include <chrono>

#include "bench/engines/orn_instance.h"
#include "bench/table.h"

namespace orn::bench {

// How often things are measured; the table has the medians.
struct Effort {
  std::size_t queries;  // of each kind
  int rounds;           // of all queries
  int builds;
  std::chrono::milliseconds loadTime;  // of one measurement of throughput
};

inline constexpr double kMega = 1e6;

class Session {
 public:
  Session(std::string folder, const Effort& chosenEffort);

  // A new, empty one for an index.
  std::string makeFolder();
  // Says what is measured next, and first lets the disk finish what came before.
  void announce(const std::string& step) const;

  const Effort effort;
  const OrnInstance instance;
  Table table;

 private:
  std::string folder_;
  int foldersMade_ = 0;
};

}  // namespace orn::bench
