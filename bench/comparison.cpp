// orn, FTS5, Xapian and Lucene side by side. They take turns, so that a slow spell of the machine
// falls on all of them.
#include "bench/comparison.h"

#include <array>
#include <cmath>
#include <filesystem>

#include "bench/engines/orn.h"
#include "bench/timing.h"

namespace orn::bench {
namespace {

enum Contender { kOrn, kFts5, kXapian, kLucene, kContenders };
constexpr Contender kAll[] = {kOrn, kFts5, kXapian, kLucene};
constexpr const char* kNames[] = {"orn", "FTS5", "Xapian", "Lucene"};

using Figures = std::vector<double>;  // one for each contender
using Samples = std::array<std::vector<double>, kContenders>;

// The engines differ in their stemmers and in what ends a word, and orn's phrases end with the
// sentence. So counts only have to be close, and not for every query. Lucene's tokenizer keeps
// words that dots or underscores join, such as host names and identifiers, as one, so it finds
// fewer in the kernel texts than the others do.
constexpr double kCountTolerance = 0.1;
// Of each contender; the counts of one with none are not checked.
constexpr double kLeastShareOfCloseCounts[] = {0.9, 0, 0, 0.75};

Figures medians(const Samples& samples, double factor) {
  Figures figures;
  for (const auto& values : samples) figures.push_back(median(values) * factor);
  return figures;
}

Target against(Contender peer, const Figures& figures, Target::Relation relation, double bound) {
  return {std::string("x ") + kNames[peer], figures[kOrn] / figures[peer], relation, bound};
}

// The libraries answer in their callers' processes, and orn through its socket. So orn's work is
// what its median takes beyond that of its smallest request on the same connection.
Target netAgainst(Contender peer, const Figures& figures, double smallestRequest) {
  return {std::string("net x ") + kNames[peer], (figures[kOrn] - smallestRequest) / figures[peer],
          Target::AtMost, 1};
}

double bytesBelow(const std::string& folder) {
  double bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

bool isClose(double count, double other) {
  return std::abs(count - other) <= kCountTolerance * other;
}

class Comparison {
 public:
  Comparison(Session& session, const Corpus& corpus) : session_(session), corpus_(corpus) {}

  void compareBuilds() {
    Samples seconds;
    Samples bytes;
    for (int build = 0; build < session_.effort.builds; ++build) {
      for (const Contender who : kAll) {
        const std::string folder = session_.makeFolder();
        engines_[who] = make(who, folder);
        session_.announce(corpus_.name() + ": indexing with " + kNames[who]);
        seconds[who].push_back(secondsFor([&] { engines_[who]->build(); }));
        bytes[who].push_back(bytesBelow(folder));
      }
    }
    const Figures time = medians(seconds, 1);
    session_.table.add(
        {"index, s",
         time,
         {against(kFts5, time, Target::AtMost, 1), against(kLucene, time, Target::AtMost, 1)}});
    const Figures size = medians(bytes, 1 / kMega);
    const Target smaller = against(kXapian, size, Target::Below, 1);
    session_.table.add({"size, MB", size, {against(kFts5, size, Target::AtMost, 2), smaller}});
  }

  Figures compareSearches(QueryKind kind) {
    const Queries queries = corpus_.drawQueries(kind, session_.effort.queries);
    session_.announce(corpus_.name() + ": searching, " + nameOf(kind));
    checkAnswers(queries);  // which also warms every cache
    for (const Contender who : kAll) engines_[who]->warmUp(queries, session_.effort.loadTime);
    Samples seconds;
    std::vector<double> smallest;
    for (int round = 0; round < session_.effort.rounds; ++round) {
      for (const Contender who : kAll) engines_[who]->timeSearches(queries, seconds[who]);
      timeSmallestRequests(queries.size(), smallest);
    }
    smallestRequests_.insert(smallestRequests_.end(), smallest.begin(), smallest.end());
    const Figures time = medians(seconds, kMega);
    const double bound = kind == QueryKind::Phrase ? 1.5 : 1;
    session_.table.add({nameOf(kind) + ", us",
                        time,
                        {against(kFts5, time, Target::AtMost, bound),
                         netAgainst(kLucene, time, median(smallest) * kMega)}});
    return time;
  }

  // Of all that were taken beside the queries so far, in µs.
  double smallestRequest() const { return median(smallestRequests_) * kMega; }

  Figures medianMatches() const { return medians(matches_, 1); }

 private:
  void timeSmallestRequests(std::size_t count, std::vector<double>& times) {
    auto& orn = static_cast<Orn&>(*engines_[kOrn]);
    for (std::size_t request = 0; request < count; ++request) {
      times.push_back(secondsFor([&] { orn.askSmallest(); }));
    }
  }

  std::unique_ptr<Engine> make(Contender who, const std::string& folder) const {
    switch (who) {
      case kOrn:
        return std::make_unique<Orn>(session_.instance, corpus_, folder);
      case kFts5:
        return makeFts5(corpus_, folder);
      case kXapian:
        return makeXapian(corpus_, folder);
      default:
        return makeLucene(corpus_, folder);
    }
  }

  // Every query comes from the text, so it must find something.
  double countMatches(Contender who, const Query& query) {
    const Answer answer = engines_[who]->search(query);
    if (answer.matches == 0 || answer.best.size() != std::min<std::size_t>(answer.matches, kBest)) {
      throw std::runtime_error(kNames[who] + (" fails the " + nameOf(query.kind)) + " query for " +
                               query.first + ", " + query.second);
    }
    return matches_[who].emplace_back(answer.matches);
  }

  // The counts of orn, and of Lucene, the newest yardstick, must mostly be close to another
  // engine's.
  void checkAnswers(const Queries& queries) {
    std::array<std::size_t, kContenders> close{};
    for (const Query& query : queries) {
      Figures counts;
      for (const Contender who : kAll) counts.push_back(countMatches(who, query));
      for (const Contender who : kAll) {
        close[who] += std::ranges::any_of(kAll, [&](Contender other) {
          return other != who && isClose(counts[who], counts[other]);
        });
      }
    }
    for (const Contender who : kAll) {
      if (kLeastShareOfCloseCounts[who] == 0) continue;
      const std::string finding = std::to_string(close[who]) + " of " + kNames[who] + "'s " +
                                  std::to_string(queries.size()) + " counts are close to a peer's";
      if (close[who] < kLeastShareOfCloseCounts[who] * queries.size()) {
        throw std::runtime_error("only " + finding);
      }
      std::fprintf(stderr, "  %s\n", finding.c_str());
    }
  }

  Session& session_;
  const Corpus& corpus_;
  std::array<std::unique_ptr<Engine>, kContenders> engines_;
  Samples matches_;
  std::vector<double> smallestRequests_;
};

}  // namespace

void compareEngines(Session& session, const Corpus& corpus, bool mustOutrunXapian) {
  session.table.addHeading(corpus.name() + ": " + std::to_string(corpus.files().size()) +
                           " files, " + std::to_string(std::lround(corpus.bytes() / kMega)) +
                           " MB");
  Comparison comparison(session, corpus);
  comparison.compareBuilds();

  Row mean{"geometric mean, us", Figures(kContenders, 1)};
  for (const QueryKind kind : kQueryKinds) {
    const Figures time = comparison.compareSearches(kind);
    for (const Contender who : kAll) {
      mean.figures[who] *= std::pow(time[who], 1.0 / std::size(kQueryKinds));
    }
  }
  if (mustOutrunXapian) mean.targets = {against(kXapian, mean.figures, Target::Below, 1)};
  session.table.add(mean);
  session.table.add({"smallest request, us", {comparison.smallestRequest()}});
  session.table.add({"matches of a query", comparison.medianMatches()});
}

}  // namespace orn::bench
