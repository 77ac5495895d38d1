// orn under the benchmark: everything goes through the server's socket.
#pragma once

#include "bench/engines/engine.h"
#include "bench/engines/orn_instance.h"
#include "programs/client/api/client.h"

namespace orn::bench {

// An open connection that searches one index.
class OrnSearcher {
 public:
  OrnSearcher(const KOVLocation& instance, std::string index)
      : client_(instance), index_(std::move(index)) {}

  Answer search(const Query& query);
  // The request that does the least: it asks for the server's version.
  void askSmallest() { client_.version(); }

 private:
  Client client_;
  std::string index_;
};

class Orn : public Engine {
 public:
  // An index of type 1 that `build` fills with so many copies of the corpus.
  Orn(const OrnInstance& instance, const Corpus& corpus, const std::string& folder, int copies = 1);

  void build() override;
  Answer search(const Query& query) override { return searcher_.search(query); }
  void askSmallest() { searcher_.askSmallest(); }

  // Asks for `count` documents of a copy of the corpus, from the one at `first` on.
  void schedule(int copy, std::size_t first, std::size_t count);
  // Runs the update or the reorganisation to its end.
  void run(KOVEnumFctCode function);
  std::uint64_t peakMemory() const { return peakMemory_; }  // of the last run, in bytes
  IndexCounts counts() { return client_.counts(name_); }
  OrnSearcher connect() const { return {instance_.location(), name_}; }

 private:
  const OrnInstance& instance_;
  const Corpus& corpus_;
  int copies_;
  std::string name_;
  Client client_;
  OrnSearcher searcher_;
  std::uint64_t peakMemory_ = 0;
};

}  // namespace orn::bench
