// The index object: emptying the index, and emptying its queue.
#include "code/headers/admin/clear_controller.h"
#include "code/headers/admin/queue_controller.h"
#include "code/headers/indexing/engine_interface.h"
#include "code/headers/indexing/index_interface.h"
#include "indexing/function_support.h"
#include "indexing/queue/scheduled_requests.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

bool isDamagedQueue(const KOVException& error) {
  return error.code() == Error::QueueOutOfStep || error.code() == Error::QueueUnknownRecord;
}

}  // namespace

void KOVIndexInterface::clear() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "clear");
  // None of these can be had once the index is suspended.
  const KOVIndexType type = getIndexType();
  KOVClearCtr& controller = get_pCEP()->get_clearController();
  initLibrary();

  // Also a suspension that fails half-way is ended; one that somebody else made is left alone.
  const ScopeExit resume([this] { get_pCEP()->endOwnSuspension(); });
  get_pCEP()->suspendUntilDone();
  clearSuspended(controller, type);
}

void KOVIndexInterface::clearSuspended(KOVClearCtr& controller, KOVIndexType type) {
  controller.start();
  const ScopeFailure cancel([&] { controller.cancel(); });

  openDocumentStatus(StatusWriter::Clear, controller);
  if (statusHandler_) {
    initEngine(controller, type);
    const bool allRecorded = engine_->clearIndex(getDataDirectory(), *statusHandler_) == 0;
    controller.continues();
    if (allRecorded) commitDocumentStatus();
    controller.start();
  }
  controller.stop();

  // The controller has set their count to 0. Nobody else gets at the messages of a suspended index.
  errorTable_.init(*get_QZE(), getDataDirectory());
  errorTable_.deleteAll();
}

void KOVIndexInterface::clearScheduledDocuments() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "clearScheduledDocuments");
  KOVQueueCtr& controller = get_pCEP()->get_queueController();
  controller.start();
  const ScopeExit cancelUnlessStopped([&] { controller.cancel(); });

  KOVScheduledRequests queue(getDataDirectory(), getWorkDirectory());
  try {
    queue.init(kQueueFileName, /*keep=*/true);
    // Only a queue without a closed batch is left as it is. A header that counts none over one is
    // damaged, and is not believed. One that counted requests over none has been recounted, and
    // then the record's size follows the file.
    if (!queue.holdsClosedBatch()) {
      if (controller.get_qSize() == static_cast<std::int32_t>(queue.get_count())) return;
      controller.set_qSize(static_cast<std::int32_t>(queue.get_count()));
      controller.stop();
      return;
    }
    reportWithdrawnRequests(queue);
  } catch (const KOVException& error) {
    // Emptying is the one way out of a damaged queue, so that must not stand in its way.
    if (!isDamagedQueue(error)) throw;
  }
  queue.removeAll();
  controller.set_qSize(0);
  controller.stop();
}

void KOVIndexInterface::reportWithdrawnRequests(KOVScheduledRequests& queue) {
  initLibrary();
  if (!library_.hasStatusExit()) return;
  openDocumentStatus(StatusWriter::QueueClearing, get_pCEP()->get_queueController());
  queue.read();
  queue.sort();
  bool anySelected = false;
  for (KOVInternalDIDListEntry request; queue.getNextDIDListEntry(request); anySelected = true) {
    const DocumentStatus status = request.get_action() == DocumentAction::Delete
                                      ? DocumentStatus::DeleteWithdrawn
                                      : DocumentStatus::AddWithdrawn;
    recordDocumentStatus(request.get_DID(), status, 0);
  }
  if (anySelected) {
    commitDocumentStatus();
  } else {
    closeDocumentStatus();
  }
}

}  // namespace orn
