// An external sort of queue records that raises the queue's errors.
#pragma once

#include <optional>

#include "code/eheaders/record_sort.h"
#include "indexing/queue/queue_record.h"

namespace orn {

// Records that compare equal keep their order.
class QueueSort {
 public:
  enum class Order {
    Batches,    // by time, and in a batch 'E' before 'C' before 'B'
    Documents,  // by id, and for each the latest batch first
    Selection,  // by time, then by id
  };

  QueueSort(Order order, const KOVLocation& workDirectory);  // 977
  void put(QueueRecord record);                              // 978
  // Valid until the next call; none at the end. 979.
  std::optional<QueueRecord> next();

 private:
  RecordSortPtr sort_;
};

}  // namespace orn
