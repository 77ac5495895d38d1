// The queue of an index: writing it anew without the requests that an update has performed.
#include <algorithm>
#include <unordered_set>

#include "indexing/queue/scheduled_requests.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

constexpr char kNewQueueFileName[] = "orniqtmp.dat";

bool contains(const std::vector<KOVTime16>& batches, const KOVTime16& time) {
  return std::binary_search(batches.begin(), batches.end(), time);
}

// The documents to be tried again. A retry is queued behind everything else, so it has to give way
// to a request that came in meanwhile: it would undo a deletion.
class DueRetries {
 public:
  explicit DueRetries(const KOVDIDSequence& retries) {
    for (const KOVDIDListEntry& retry : retries) due_.insert(retry.get_DID().str());
  }

  // To be shown each record that stays in the queue.
  void giveWayTo(QueueRecord record) {
    if (due_.empty()) return;
    if (record.time() != batch_.view()) namedInBatch_.clear();
    batch_ = KOVTime16(record.time());

    if (record.isEnd()) {
      for (const std::string& id : namedInBatch_) due_.erase(id);
    } else if (std::string id(record.id()); due_.contains(id)) {
      namedInBatch_.push_back(std::move(id));
    }
  }

  bool contains(const KOVDocumentID& id) const { return due_.contains(id.str()); }

 private:
  std::unordered_set<std::string> due_;
  KOVTime16 batch_;
  std::vector<std::string> namedInBatch_;  // which only count if the batch is closed
};

}  // namespace

class KOVScheduledRequests::Rewrite {
 public:
  Rewrite(const KOVScheduledRequests& queue, const std::string& path,
          const KOVInternalDIDListEntry& last, bool completed, const KOVDIDSequence& retries)
      : queue_(queue),
        last_(last),
        completed_(completed),
        retries_(retries),
        dueRetries_(retries),
        file_(path, os::OpenMode::Truncate, os::ShareMode::DenyWrite, Error::FileOpen) {}

  // Returns the header of the new file, which is then complete and on disk.
  IQHeader run() {
    file_.writeHeader({});
    copyWhatRemains();
    copyYoungOpenBatches();
    appendRetries();

    IQHeader header;
    header.count = kept_.closedRequests();
    file_.writeHeader(header);
    file_.sync();
    file_.close();
    return header;
  }

 private:
  enum class Fate { Stays, Performed, PerformedInPart, Unclosed };

  // Going by time alone would not do: after the clock has stepped back, a batch that came in during
  // the update can be older than the update.
  Fate fateOf(const KOVTime16& batch) const {
    if (!completed_ && batch > last_.get_time()) return Fate::Stays;
    if (contains(queue_.openBatches_, batch)) return Fate::Unclosed;
    if (!contains(queue_.closedBatches_, batch)) return Fate::Stays;
    return !completed_ && batch == last_.get_time() ? Fate::PerformedInPart : Fate::Performed;
  }

  void copyWhatRemains() {
    QueueFile old(queue_.path_, os::OpenMode::Read, os::ShareMode::DenyReadWrite, Error::FileOpen);
    old.readHeader();
    for (IQIntern entry; old.read(entry);) {
      switch (fateOf(KOVTime16(entry.record().time()))) {
        case Fate::Stays:
          keep(entry);
          break;
        case Fate::PerformedInPart:
          keepIfBehindLast(entry);
          break;
        case Fate::Unclosed:
          if (!unclosed_) unclosed_.emplace(QueueSort::Order::Batches, queue_.workDirectory_);
          unclosed_->put(entry.record());
          break;
        case Fate::Performed:
          break;
      }
    }
    old.close();
  }

  void keepIfBehindLast(IQIntern& entry) {
    if (entry.record().isEnd()) {
      if (restIsBegun_) keep(entry);
    } else if (entry.record().id() > last_.get_DID().view()) {
      entry.set_kind(restIsBegun_ ? RecordKind::Further : RecordKind::First);
      restIsBegun_ = true;
      keep(entry);
    }
  }

  void copyYoungOpenBatches() {
    if (!unclosed_) return;
    KOVTime16 tooOld = KOVTime16::now();
    tooOld.substractTimeframe();
    while (const std::optional<QueueRecord> record = unclosed_->next()) {
      if (record->time() > tooOld.view()) keep(IQIntern(*record));
    }
  }

  // Later than what this update takes, so that a further pass of it leaves them alone.
  void appendRetries() {
    const KOVTime16 time = batchTimeAfter(std::max(kept_.newestBatch(), queue_.time_));
    RecordKind kind = RecordKind::First;
    for (const KOVDIDListEntry& retry : retries_) {
      if (!dueRetries_.contains(retry.get_DID())) continue;
      write({kind, time, retry});
      kind = RecordKind::Further;
    }
    if (kind != RecordKind::First) write(IQIntern::endOfBatch(time));
  }

  void keep(const IQIntern& entry) {
    dueRetries_.giveWayTo(entry.record());
    write(entry);
  }

  void write(const IQIntern& entry) {
    file_.write(entry);
    kept_.add(entry.record());
  }

  const KOVScheduledRequests& queue_;
  const KOVInternalDIDListEntry& last_;
  const bool completed_;
  const KOVDIDSequence& retries_;
  DueRetries dueRetries_;
  QueueFile file_;
  QueueSummary kept_;
  std::optional<QueueSort> unclosed_;
  bool restIsBegun_ = false;
};

void KOVScheduledRequests::removePerformedRequests(const KOVInternalDIDListEntry& last,
                                                   bool completed, const KOVDIDSequence& retries) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "removePerformedRequests");
  const std::string newPath = dataDirectory_ + kNewQueueFileName;
  const IQHeader header = Rewrite(*this, newPath, last, completed, retries).run();
  if (os::renameFile(newPath, path_) != 0) raise(Error::FileRename, newPath);

  header_ = header;
  closedBatches_.clear();
  openBatches_.clear();
}

}  // namespace orn
