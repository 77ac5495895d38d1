// Many clients of one server, each on a thread of its own, who check every answer they get.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "tests/support/served_instance.h"
#include "tests/system/crowd/ledger.h"

namespace orn::test {

struct CrowdIndex : Ledger {
  using Ledger::Ledger;

  // Attempts at an update or a reorganisation, whatever their outcome.
  std::atomic<int> runsBegun = 0;
  std::atomic<int> runsEnded = 0;
};

class Crowd {
 public:
  class Member;

  // A refusal with another code than the `excuses`
  // fails the test, and so does a function that is called busy and is not.
  Crowd(ServedInstance& instance, int indexes, int writers, std::set<int> excuses);
  ~Crowd() { disperse(); }

  std::deque<CrowdIndex>& indexes() { return indexes_; }

  // Adds members who repeat `step` until they are dispersed. They are numbered from 0 on, and
  // their number is their seed.
  void add(int count, const std::function<void(Member&)>& step);
  // Returns early when the test has failed.
  void carryOnFor(std::chrono::milliseconds time);
  void disperse();

  // How often the server has answered "search", "schedule", "state", "update" or "reorganise"
  // without a refusal.
  int served(const std::string& kind);
  void printFigures();

 private:
  ServedInstance& instance_;
  std::mutex instanceClientMutex_;
  const std::set<int> excuses_;
  std::deque<CrowdIndex> indexes_;

  std::mutex tallyMutex_;
  std::map<std::string, int> served_;
  std::map<int, int> refusals_;  // by code

  std::atomic<bool> dispersing_ = false;
  std::vector<std::thread> threads_;
};

// One connection. Each request that returns `bool` answers whether it was served.
class Crowd::Member {
 public:
  Member(Crowd& crowd, int number)
      : crowd_(crowd), number_(number), random_(number), client_(crowd.instance_.location()) {}

  int number() const { return number_; }
  Client& client() { return client_; }
  int below(int limit) { return static_cast<int>(random_() % limit); }
  // The first index is everybody's favourite, so that members meet there.
  CrowdIndex& anyIndex();

  bool search(CrowdIndex& index);
  bool schedule(CrowdIndex& index, int writer);
  bool askForState(const CrowdIndex& index, IndexCounts& counts);
  bool run(CrowdIndex& index, KOVEnumFctCode function);
  void create(const CrowdIndex& index, KOVIndexType type);
  // A request of each writer, and an update.
  void fill(CrowdIndex& index);
  void createAndFillAll();  // before any member is added; not counted in the figures

 private:
  bool tally(const std::string& kind, int code, bool mayBeBusy = false);
  void prepareRequest(CrowdIndex& index, int writer, KOVDIDList& requests);
  void awaitEnd(const CrowdIndex& index);

  Crowd& crowd_;
  int number_;
  std::mt19937 random_;
  Client client_;
};

}  // namespace orn::test
