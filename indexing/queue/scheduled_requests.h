// The queue of an index: the document requests that wait for an update, in batches.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "indexing/queue/queue_file.h"
#include "indexing/queue/queue_sort.h"

namespace orn {

inline constexpr char kQueueFileName[] = "orniq.dat";

// An object serves one use, which begins with `init`: appending one batch, or selecting requests
// and removing them once they are performed. The caller holds the index's queue controller around
// every operation but `sort` and `getNextDIDListEntry`. No file stays open between operations.
//
// Batch times rise strictly from batch to batch, whatever the clock does.
class KOVScheduledRequests {
 public:
  static constexpr int kTraceClass = 15;

  // Both must outlive the object.
  KOVScheduledRequests(const KOVLocation& dataDirectory, const KOVLocation& workDirectory)
      : dataDirectory_(dataDirectory), workDirectory_(workDirectory) {}

  // Creates the file when it is missing, or with `keep` false. After an append that did not finish,
  // cuts off a torn record and puts the count right.
  void init(const char* name, bool keep);

  // The requests in closed batches.
  std::uint32_t get_count() const { return header_.count; }
  // Whether `init` found a closed batch, also where the header counts none.
  bool holdsClosedBatch() const { return closedBatch_; }
  // The time of the batch to be written, and the latest that `read` takes. After `init` it is the
  // present, and later than any batch in the file.
  const KOVTime16& get_time() const { return time_; }
  void set_time(const KOVTime16& time) { time_ = time; }
  // Whether `init` found a batch from the future: the clock has been set back.
  bool isAheadOfClock() const { return aheadOfClock_; }

  // Appends requests to this object's batch. An empty list is 1086 and an empty id 116.
  void schedule(const KOVDIDSequence& list);
  // Closes the batch, which only now counts. It is on disk on return.
  void endSchedule();
  // Takes what `schedule` and `endSchedule` wrote out of the file again, for a writer that cannot
  // acknowledge it. The caller still holds the queue. Nothing happens when nothing was written.
  void withdraw();
  // 1086 when the file holds no record.
  void removeAll();
  void display() const;

  // `read` and `sort` select the latest request for each document from the closed batches.
  void read();
  void sort();
  // In the order of batch time, then id. False when none is left.
  bool getNextDIDListEntry(KOVInternalDIDListEntry& entry);

  // Replaces the file, in one step, by one without the requests that were read: all of them when
  // `completed`, else those up to `last`. The `retries` become a new batch, except for documents
  // that have been scheduled anew. An unclosed batch is dropped once it is an hour old.
  void removePerformedRequests(const KOVInternalDIDListEntry& last, bool completed,
                               const KOVDIDSequence& retries = {});

 private:
  class Rewrite;

  QueueFile init4Read() const;
  QueueFile init4Write() const;
  KOVTime16 recover(QueueFile& file);
  QueueSort sortByDocument();
  void selectLatest(QueueSort& byDocument);

  const KOVLocation& dataDirectory_;
  const KOVLocation& workDirectory_;
  std::string path_;
  IQHeader header_;
  KOVTime16 time_;
  bool aheadOfClock_ = false;
  bool closedBatch_ = false;
  std::uint32_t batchCount_ = 0;  // the requests that `schedule` has written

  // Where this object's batch began, and the header before it.
  struct Written {
    std::uint64_t start;
    IQHeader header;
    std::optional<std::uint64_t> endRecord;  // where `endSchedule` began to write
  };
  std::optional<Written> written_;

  std::optional<QueueSort> readSort_;
  std::optional<QueueSort> selection_;
  // The times of the batches that were read, ascending.
  std::vector<KOVTime16> closedBatches_;
  std::vector<KOVTime16> openBatches_;
};

}  // namespace orn
