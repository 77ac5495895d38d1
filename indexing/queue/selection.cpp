// The queue of an index: selecting the requests that an update performs.
#include <new>

#include "indexing/queue/scheduled_requests.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

void remember(std::vector<KOVTime16>& batches, const KOVTime16& time) try {
  batches.push_back(time);
} catch (const std::bad_alloc&) {
  raise(Error::OpenBatchStorage);
}

// Of two requests for one document, which come from the document sort in this order. Those of one
// batch leave it as they left the read sort: in the order of the file, but the batch's first last.
bool supersedes(QueueRecord second, QueueRecord first) {
  return second.time() == first.time() && second.kind() != RecordKind::First;
}

}  // namespace

void KOVScheduledRequests::read() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "read");
  QueueFile file = init4Read();
  file.readHeader();
  readSort_.emplace(QueueSort::Order::Batches, workDirectory_);

  QueueSummary summary;
  for (IQIntern entry; file.read(entry);) {
    const QueueRecord record = entry.record();
    summary.add(record);
    if (record.time() <= time_.view()) readSort_->put(record);
  }
  file.close();
  header_.count = summary.closedRequests();
}

void KOVScheduledRequests::sort() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "sort");
  QueueSort byDocument = sortByDocument();
  selectLatest(byDocument);
}

QueueSort KOVScheduledRequests::sortByDocument() {
  QueueSort byDocument(QueueSort::Order::Documents, workDirectory_);
  std::optional<KOVTime16> batch;
  bool isClosed = false;
  while (const std::optional<QueueRecord> record = readSort_.value().next()) {
    if (!batch || record->time() != batch->view()) {
      batch = KOVTime16(record->time());
      isClosed = record->isEnd();  // an end record sorts to the front of its batch
      remember(isClosed ? closedBatches_ : openBatches_, *batch);
    }
    if (isClosed && !record->isEnd()) byDocument.put(*record);
  }
  readSort_.reset();
  return byDocument;
}

void KOVScheduledRequests::selectLatest(QueueSort& byDocument) {
  selection_.emplace(QueueSort::Order::Selection, workDirectory_);
  std::optional<IQIntern> latest;
  while (const std::optional<QueueRecord> record = byDocument.next()) {
    const bool sameDocument = latest && record->id() == latest->record().id();
    if (latest && !sameDocument) selection_->put(latest->record());
    if (!sameDocument || supersedes(*record, latest->record())) latest.emplace(*record);
  }
  if (latest) selection_->put(latest->record());
}

bool KOVScheduledRequests::getNextDIDListEntry(KOVInternalDIDListEntry& entry) {
  const std::optional<QueueRecord> record = selection_ ? selection_->next() : std::nullopt;
  if (!record) {
    selection_.reset();
    return false;
  }
  entry.set_DID(KOVDocumentID(record->id()));
  entry.set_action(record->action());
  entry.set_time(KOVTime16(record->time()));
  return true;
}

}  // namespace orn
