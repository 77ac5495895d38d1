// Telling a committed state from any other answer.
#include "tests/system/crowd/ledger.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace orn::test {

// Records when each writer's requests were sent and acknowledged, as ticks of one logical clock,
// and judges search answers by them. A writer calls sending and then either acknowledged or
// refused, which act on its newest request, so it can have only one open at a time. Both updated
// and admits move appliedUntil_ forward, which makes later answers answer for more.
std::string Ledger::documentId(int writer, int number) const {
  return std::to_string(writer) + '-' + std::to_string(number) + '-' + index_;
}

int Ledger::sending(int writer) {
  const std::lock_guard lock(mutex_);
  requests_[writer].push_back({.sent = ++clock_});
  return static_cast<int>(requests_[writer].size()) - 1;
}

void Ledger::acknowledged(int writer) {
  const std::lock_guard lock(mutex_);
  requests_[writer].back().acknowledged = ++clock_;
}

void Ledger::refused(int writer) {
  const std::lock_guard lock(mutex_);
  // The number becomes free again, and the writer's next request gets it.
  requests_[writer].pop_back();
}

Ledger::Moment Ledger::now() {
  const std::lock_guard lock(mutex_);
  return ++clock_;
}

Ledger::Moment Ledger::appliedUntil() const {
  const std::lock_guard lock(mutex_);
  return appliedUntil_;
}

void Ledger::updated(Moment updateStart) {
  const std::lock_guard lock(mutex_);
  appliedUntil_ = std::max(appliedUntil_, updateStart);
}

testing::AssertionResult Ledger::admits(const std::vector<std::string>& documentIds,
                                        Moment appliedUntil) {
  const auto failure = [&](const char* what) {
    return testing::AssertionFailure()
           << index_ << ": " << what << " in " << testing::PrintToString(documentIds);
  };

  const std::lock_guard lock(mutex_);
  std::map<unsigned, unsigned> numberByWriter;
  for (const std::string& id : documentIds) {
    unsigned writer = 0;
    unsigned number = 0;
    std::sscanf(id.c_str(), "%u-%u", &writer, &number);
    const bool known = writer < requests_.size() && number < requests_[writer].size();
    // The scan reads only the two numbers, so the whole id is compared to catch one of another
    // index. documentId must not lock, as mutex_ is held here.
    if (!known || id != documentId(writer, number)) return failure("a stranger");
    if (!numberByWriter.emplace(writer, number).second) return failure("a writer twice");
    appliedUntil = std::max(appliedUntil, requests_[writer][number].sent);
  }
  if (numberByWriter.size() != requests_.size()) return failure("a writer is missing");

  for (const auto& [writer, number] : numberByWriter) {
    const std::vector<Request>& requests = requests_[writer];
    // Say the answer has a document sent at 6. If it lacks this writer's next request,
    // acknowledged at 5, it is no committed state; acknowledged at 7, the request may still be
    // waiting. An open request has the greatest moment and is never demanded. Later requests of
    // the writer were acknowledged later still, so checking the next one is enough.
    if (number + 1 < requests.size() && requests[number + 1].acknowledged < appliedUntil) {
      return failure("a request is not applied") << ", of writer " << writer;
    }
  }
  appliedUntil_ = std::max(appliedUntil_, appliedUntil);  // no later answer may go back
  return testing::AssertionSuccess();
}

}  // namespace orn::test
