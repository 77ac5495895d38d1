// What the writers of a crowd have scheduled for one index, and which answers follow from that.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace orn::test {

// Each writer has one document in the index. Its request number n adds the document n and deletes
// the document n - 1, so a search for everything tells how many requests of each writer are
// applied.
//
// An update applies a front part of the queue. So an answer is a committed state exactly when it
// has one document of each writer, and lacks no request that was acknowledged before one that it
// has was sent. Any thread may call.
class Ledger {
 public:
  using Moment = std::uint64_t;  // only their order counts

  Ledger(std::string index, int writers) : index_(std::move(index)), requests_(writers) {}

  const std::string& index() const { return index_; }
  int writers() const { return static_cast<int>(requests_.size()); }
  std::string documentId(int writer, int number) const;

  // Returns the number of the request that the writer is about to send. One of the other two
  // follows.
  int sending(int writer);
  void acknowledged(int writer);
  void refused(int writer);

  Moment now();
  // The requests acknowledged before this moment are in every answer to come.
  Moment appliedUntil() const;
  void updated(Moment updateStart);

  // Judges the answer to a search for everything. `appliedUntil` is from before the search.
  testing::AssertionResult admits(const std::vector<std::string>& documentIds, Moment appliedUntil);

 private:
  struct Request {
    Moment sent = 0;
    Moment acknowledged = UINT64_MAX;
  };

  const std::string index_;
  mutable std::mutex mutex_;
  std::vector<std::vector<Request>> requests_;  // by writer and number
  Moment clock_ = 0;
  Moment appliedUntil_ = 0;
};

}  // namespace orn::test
