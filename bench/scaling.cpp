// orn against itself.
#include "bench/scaling.h"

#include <future>

#include "bench/engines/orn.h"
#include "bench/timing.h"

namespace orn::bench {
namespace {

using namespace std::chrono_literals;

// The bounds in buildTenfold and the match check in compareRareTerms rest on this number.
constexpr int kCopies = 10;
constexpr std::size_t kFewDocuments = 100;
constexpr int kClients = 4;

// The methods share one index and must run in the order measureScaling calls them: buildOnce
// creates index_ and sets fullBuild_, which the others dereference or divide by.
class Scaling {
 public:
  Scaling(Session& session, const Corpus& corpus)
      : session_(session), effort_(session.effort), table_(session.table), corpus_(corpus) {
    // The mix is grouped by kind, not shuffled, so neighbouring queries are alike.
    for (const QueryKind kind : kQueryKinds) {
      for (const Query& query : corpus.drawQueries(kind, effort_.queries)) mix_.push_back(query);
    }
  }

  void buildOnce() {
    std::vector<double> seconds;
    for (int build = 0; build < effort_.builds; ++build) {
      // Each build gets a new folder and replaces the previous Orn; the last one stays in index_
      // for all later measurements.
      index_.emplace(session_.instance, corpus_, session_.makeFolder());
      session_.announce("scaling: one copy");
      seconds.push_back(secondsFor([&] { index_->build(); }));
    }
    fullBuild_ = median(seconds);
    table_.add({"full build, s", {fullBuild_}});
  }

  void buildTenfold() {
    Orn large(session_.instance, corpus_, session_.makeFolder(), kCopies);
    session_.announce("scaling: ten copies");
    // Twelve rather than ten leaves some room over linear growth: if one copy takes 30 s, ten may
    // take up to 360 s.
    addAgainstFullBuild("ten copies, s", secondsFor([&] { large.build(); }), Target::AtMost, 12);
    const double memory = large.peakMemory() / kMega;
    table_.add({"ten copies, memory, MB", {memory}, {{"MB", memory, Target::Below, 256}}});
    // The large index lives only until this method returns, so the comparison that needs both
    // indexes happens here.
    compareRareTerms(large);
  }

  void addClients() {
    session_.announce("scaling: several clients");
    std::vector<double> ofOne;
    std::vector<double> ofMany;
    // Both loads alternate within a round, so a slow spell of the machine tends to affect both
    // medians.
    for (int round = 0; round < effort_.rounds; ++round) {
      ofOne.push_back(searchesPerSecond(1));
      ofMany.push_back(searchesPerSecond(kClients));
    }
    const double one = median(ofOne);
    const double many = median(ofMany);
    table_.add({"one client, searches/s", {one}});
    table_.add(
        {"four clients, searches/s", {many}, {{"x one client", many / one, Target::AtLeast, 3}}});
  }

  void addFewAndReorganise() {
    session_.announce("scaling: small updates and reorganisations");
    // Empties the update generation first; documents left in it would upset the exact count
    // expected after the first update.
    index_->run(KOVFCT_REORG);
    std::vector<double> updates;
    std::vector<double> reorganisations;
    for (int round = 0; round < effort_.rounds; ++round) {
      updates.push_back(secondsFor([&] {
        // The offset moves on by 100 each round (0, 100, 200 and so on), so no round schedules a
        // range again. Scheduling counts towards the update time.
        index_->schedule(1, round * kFewDocuments, kFewDocuments);
        index_->run(KOVFCT_UPDATE);
      }));
      expectInUpdateGeneration(kFewDocuments);
      reorganisations.push_back(secondsFor([&] { index_->run(KOVFCT_REORG); }));
      expectInUpdateGeneration(0);
    }
    addAgainstFullBuild("adding 100, s", median(updates), Target::Below, 1.0 / 20);
    addAgainstFullBuild("reorganisation, s", median(reorganisations), Target::Below, 1);
  }

  // The update adds a whole copy to the very index that is searched.
  void searchDuringUpdate() {
    // Uses 2 because addFewAndReorganise already scheduled documents under 1. Scheduling comes
    // before the searches, so only the run itself overlaps with them.
    index_->schedule(2, 0, corpus_.files().size());
    session_.announce("scaling: searches during an update");
    OrnSearcher searcher = index_->connect();
    std::vector<double> before;
    for (int round = 0; round < effort_.rounds; ++round) timeSearches(searcher, mix_, before);

    std::vector<double> during;
    auto update = std::async(std::launch::async, [&] { index_->run(KOVFCT_UPDATE); });
    // The body runs before the first check, so there are samples even if the update ends at once.
    // The zero wait only polls.
    do {
      timeSearches(searcher, mix_, during);
    } while (update.wait_for(0s) != std::future_status::ready);
    // Rethrows an exception from the update thread, which would otherwise be lost.
    update.get();

    // Seconds times a million gives microseconds.
    const double quiet = median(before) * kMega;
    const double busy = median(during) * kMega;
    table_.add({"any search, us", {quiet}});
    table_.add(
        {"during an update, us", {busy}, {{"x any search", busy / quiet, Target::AtMost, 1.5}}});
  }

 private:
  void addAgainstFullBuild(std::string label, double seconds, Target::Relation relation,
                           double bound) {
    table_.add(
        {std::move(label), {seconds}, {{"x full build", seconds / fullBuild_, relation, bound}}});
  }

  void expectInUpdateGeneration(std::size_t documents) {
    if (index_->counts().secondaryDocuments != documents) {
      throw std::runtime_error("the update generation does not hold what it should");
    }
  }

  void compareRareTerms(Orn& large) {
    const Queries rare = corpus_.drawRareTerms(effort_.queries);
    session_.announce("scaling: rare terms");
    for (const Query& query : rare) {
      // The counts must match exactly: 3 matches in one copy require 30 in ten. This runs before
      // timing, so wrong answers never yield a time.
      if (large.search(query).matches != kCopies * index_->search(query).matches) {
        throw std::runtime_error("ten copies do not hold ten times the matches of " + query.first);
      }
    }
    std::vector<double> inOne;
    std::vector<double> inTen;
    for (int round = 0; round < effort_.rounds; ++round) {
      timeSearches(*index_, rare, inOne);
      timeSearches(large, rare, inTen);
    }
    const double one = median(inOne) * kMega;
    const double ten = median(inTen) * kMega;
    table_.add({"rare term, us", {one}});
    table_.add(
        {"rare term in ten copies, us", {ten}, {{"x one copy", ten / one, Target::AtMost, 2}}});
  }

  // Each client starts at another place in the mix.
  double searchesPerSecond(int clients) const {
    // All clients share one deadline, set before they start, so connecting uses up part of their
    // time.
    const auto end = std::chrono::steady_clock::now() + effort_.loadTime;
    const auto searchUntilEnd = [&](std::size_t first) {
      OrnSearcher searcher = index_->connect();
      std::size_t done = 0;
      for (; std::chrono::steady_clock::now() < end; ++done) {
        searcher.search(mix_[(first + done) % mix_.size()]);
      }
      return done;
    };
    std::size_t searches = 0;
    // Measures the real duration instead of assuming loadTime, since a search begun just before
    // the deadline still runs to its end.
    const double seconds = secondsFor([&] {
      std::vector<std::future<std::size_t>> running;
      for (int client = 0; client < clients; ++client) {
        // Multiplying before dividing spreads the starts evenly: 600 queries and four clients give
        // 0, 150, 300 and 450.
        const std::size_t first = mix_.size() * client / clients;
        running.push_back(std::async(std::launch::async, searchUntilEnd, first));
      }
      // Each client counts for itself and the sum is formed here, so no counter is shared between
      // threads.
      for (auto& client : running) searches += client.get();
    });
    return searches / seconds;
  }

  Session& session_;
  const Effort& effort_;
  Table& table_;
  const Corpus& corpus_;
  Queries mix_;  // of all kinds
  // Empty until buildOnce, because each build constructs its own Orn.
  std::optional<Orn> index_;
  double fullBuild_ = 0;
};

}  // namespace

void measureScaling(Session& session, const Corpus& corpus) {
  session.table.addHeading(corpus.name() + ", orn alone");
  Scaling scaling(session, corpus);
  scaling.buildOnce();
  scaling.buildTenfold();
  scaling.addClients();
  scaling.addFewAndReorganise();
  scaling.searchDuringUpdate();
}

}  // namespace orn::bench
