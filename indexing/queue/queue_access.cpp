// Adds to an index's queue of document requests.
#include "code/headers/indexing/queue_access.h"

#include "code/headers/admin/queue_controller.h"
#include "indexing/queue/scheduled_requests.h"
#include "platform/services/scope_guard.h"

namespace orn {

// An error must mean that nothing was queued. So until the admin record holds the new size, a
// failure takes the batch out again, while the queue is still ours. A kill in between leaves it,
// which is no harm, as its writer was never told either way.
void appendToQueue(KOVQueueCtr& controller, const KOVLocation& dataDirectory,
                   const KOVLocation& workDirectory, const KOVDIDSequence& list) {
  controller.start();
  const ScopeFailure cancel([&] { controller.cancel(); });
  const auto queueIsOurs = controller.holdQueue();

  KOVScheduledRequests queue(dataDirectory, workDirectory);
  queue.init(kQueueFileName, /*keep=*/true);
  const ScopeFailure withdraw([&] { queue.withdraw(); });
  queue.schedule(list);
  queue.endSchedule();

  controller.set_qSize(static_cast<std::int32_t>(queue.get_count()));
  controller.stop();
}

std::uint32_t countQueuedRequests(const KOVLocation& dataDirectory,
                                  const KOVLocation& workDirectory) {
  KOVScheduledRequests queue(dataDirectory, workDirectory);
  queue.init(kQueueFileName, /*keep=*/true);
  return queue.get_count();
}

}  // namespace orn
