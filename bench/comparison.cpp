// orn, FTS5 and Xapian side by side. They take turns, so that a slow spell of the machine falls on
// all three.
#include "bench/comparison.h"

#include <array>
#include <cmath>
#include <filesystem>

#include "bench/engines/orn.h"
#include "bench/timing.h"

namespace orn::bench {
namespace {

enum Contender { kOrn, kFts5, kXapian, kContenders };
constexpr Contender kAll[] = {kOrn, kFts5, kXapian};
constexpr const char* kNames[] = {"orn", "FTS5", "Xapian"};

using Figures = std::vector<double>;  // one for each contender
using Samples = std::array<std::vector<double>, kContenders>;

// The engines differ in their stemmers and in what ends a word, and orn's phrases end with the
// sentence. So counts only have to be close, and not for every query.
constexpr double kCountTolerance = 0.1;
constexpr double kLeastShareOfCloseCounts = 0.9;

Figures medians(const Samples& samples, double factor) {
  Figures figures;
  for (const auto& values : samples) figures.push_back(median(values) * factor);
  return figures;
}

Target against(Contender peer, const Figures& figures, Target::Relation relation, double bound) {
  return {std::string("x ") + kNames[peer], figures[kOrn] / figures[peer], relation, bound};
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
    session_.table.add({"index, s", time, {against(kFts5, time, Target::AtMost, 1)}});
    const Figures size = medians(bytes, 1 / kMega);
    const Target smaller = against(kXapian, size, Target::Below, 1);
    session_.table.add({"size, MB", size, {against(kFts5, size, Target::AtMost, 2), smaller}});
  }

  Figures compareSearches(QueryKind kind) {
    const Queries queries = corpus_.drawQueries(kind, session_.effort.queries);
    session_.announce(corpus_.name() + ": searching, " + nameOf(kind));
    checkAnswers(queries);  // which also warms every cache
    Samples seconds;
    for (int round = 0; round < session_.effort.rounds; ++round) {
      for (const Contender who : kAll) timeSearches(*engines_[who], queries, seconds[who]);
    }
    const Figures time = medians(seconds, kMega);
    const double bound = kind == QueryKind::Phrase ? 1.5 : 1;
    session_.table.add(
        {nameOf(kind) + ", us", time, {against(kFts5, time, Target::AtMost, bound)}});
    return time;
  }

  Figures medianMatches() const { return medians(matches_, 1); }

 private:
  std::unique_ptr<Engine> make(Contender who, const std::string& folder) const {
    if (who == kOrn) return std::make_unique<Orn>(session_.instance, corpus_, folder);
    return who == kFts5 ? makeFts5(corpus_, folder) : makeXapian(corpus_, folder);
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

  void checkAnswers(const Queries& queries) {
    std::size_t close = 0;
    for (const Query& query : queries) {
      const double orn = countMatches(kOrn, query);
      const double fts5 = countMatches(kFts5, query);
      const double xapian = countMatches(kXapian, query);
      if (isClose(orn, fts5) || isClose(orn, xapian)) ++close;
    }
    const std::string finding = std::to_string(close) + " of orn's " +
                                std::to_string(queries.size()) + " counts are close to a peer's";
    if (close < kLeastShareOfCloseCounts * queries.size()) {
      throw std::runtime_error("only " + finding);
    }
    std::fprintf(stderr, "  %s\n", finding.c_str());
  }

  Session& session_;
  const Corpus& corpus_;
  std::array<std::unique_ptr<Engine>, kContenders> engines_;
  Samples matches_;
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
  session.table.add({"matches of a query", comparison.medianMatches()});
}

}  // namespace orn::bench
