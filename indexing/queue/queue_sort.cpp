// An external sort of queue records that raises the queue's errors.
#include "indexing/queue/queue_sort.h"

namespace orn {
namespace {

// The kinds are subtracted in reverse: for 'E' (69) against 'B' (66) the result is 66 - 69 = -3,
// so the end record comes first and shows that a batch is closed before its requests appear.
int compareBatches(ByteView first, ByteView second) {
  const QueueRecord a(first);
  const QueueRecord b(second);
  if (a.time() != b.time()) return a.time().compare(b.time());
  return static_cast<int>(b.kind()) - static_cast<int>(a.kind());
}

// The times are compared the other way round, so the first record of each id is its latest
// request.
int compareDocuments(ByteView first, ByteView second) {
  const QueueRecord a(first);
  const QueueRecord b(second);
  const int byId = a.id().compare(b.id());
  return byId != 0 ? byId : b.time().compare(a.time());
}

// `removePerformedRequests` depends on this order: of a batch performed in part, it keeps the ids
// greater than the last one.
int compareSelection(ByteView first, ByteView second) {
  const QueueRecord a(first);
  const QueueRecord b(second);
  return a.time() != b.time() ? a.time().compare(b.time()) : a.id().compare(b.id());
}

SortCompare comparisonFor(QueueSort::Order order) {
  if (order == QueueSort::Order::Batches) return compareBatches;
  return order == QueueSort::Order::Documents ? compareDocuments : compareSelection;
}

}  // namespace

QueueSort::QueueSort(Order order, const KOVLocation& workDirectory)
    : sort_(g_sort_init_location(QueueRecord::kMaxSize, comparisonFor(order), workDirectory)) {
  if (!sort_) raise(Error::SortCreate);
}

void QueueSort::put(QueueRecord record) {
  if (g_sort_put(*sort_, record.bytes()) != SortStatus::Ok) raise(Error::SortPut);
}

std::optional<QueueRecord> QueueSort::next() {
  ByteView record;
  const SortStatus status = g_sort_get(*sort_, record);
  if (status == SortStatus::End) return std::nullopt;
  // Only a regular end yields nothing. A failed sort raises, so that it can't pass for a short
  // queue.
  if (status != SortStatus::Ok) raise(Error::SortGet);
  return QueueRecord(record);
}

}  // namespace orn
