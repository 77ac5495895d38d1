// What the benchmark asks of a search engine.
#pragma once

#include <memory>

#include "bench/corpus.h"
#include "bench/timing.h"

namespace orn::bench {

inline constexpr std::uint16_t kBest = 10;

struct Answer {
  std::size_t matches = 0;        // exactly
  std::vector<std::string> best;  // the ids of the kBest best by BM25
};

// One index, empty at first, with stems and positions. Every failure is an exception.
class Engine {
 public:
  virtual ~Engine() = default;

  // Reads the corpus and indexes it on one thread; returns when the index is on disk.
  virtual void build() = 0;
  virtual Answer search(const Query& query) = 0;

  // Runs the queries untimed, for some time at least, until an engine that compiles as it goes has
  // settled on how to run them.
  virtual void warmUp(const Queries& /*queries*/, std::chrono::milliseconds /*atLeast*/) {}
  // Asks every query once, and adds the seconds that each took to `times`. An engine in a process
  // of its own takes them there.
  virtual void timeSearches(const Queries& queries, std::vector<double>& times) {
    bench::timeSearches(*this, queries, times);
  }
};

// Each keeps its index in `folder`, which exists and is empty.
std::unique_ptr<Engine> makeFts5(const Corpus& corpus, const std::string& folder);
std::unique_ptr<Engine> makeXapian(const Corpus& corpus, const std::string& folder);
std::unique_ptr<Engine> makeLucene(const Corpus& corpus, const std::string& folder);

}  // namespace orn::bench
