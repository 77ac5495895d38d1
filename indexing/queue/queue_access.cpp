// Adds to an index's queue of document requests.
#include "code/headers/indexing/queue_access.h"

#include "code/headers/admin/queue_controller.h"
#include "indexing/queue/scheduled_requests.h"
#include "platform/services/scope_guard.h"

namespace orn {

void appendToQueue(KOVQueueCtr& controller, const KOVLocation& dataDirectory,
                   const KOVLocation& workDirectory, const KOVDIDSequence& list) {
  controller.start();
  const ScopeFailure cancel([&] { controller.cancel(); });

  KOVScheduledRequests queue(dataDirectory, workDirectory);
  queue.init(kQueueFileName, /*keep=*/true);
  queue.schedule(list);
  queue.endSchedule();

  controller.set_qSize(static_cast<std::int32_t>(queue.get_count()));
  controller.stop();
}

}  // namespace orn
