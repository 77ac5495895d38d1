// The index object: the update, which performs the requests of the queue.
#include "code/headers/admin/queue_controller.h"
#include "code/headers/admin/update_controller.h"
#include "code/headers/indexing/engine_interface.h"
#include "code/headers/indexing/index_interface.h"
#include "indexing/function_support.h"
#include "indexing/queue/scheduled_requests.h"
#include "platform/documents/document.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

// What the library is given as the reason why a document was not handed to the module.
std::uint32_t reasonFor(DocumentStatus access) {
  const auto code = [](const char* id) {
    return static_cast<std::uint32_t>(reasexc::getExcID(id));
  };
  switch (access) {
    case DocumentStatus::LeftOut:
      return code("RD213");
    case DocumentStatus::Unreadable:
      return code("RDR07");
    case DocumentStatus::Gone:
      return code("RD212");
    case DocumentStatus::NotNow:
      return code("RD220");
    default:
      return 0;
  }
}

}  // namespace

// One call of updateIndex, from the controller's start on. It makes one new generation.
class KOVIndexInterface::UpdatePass {
 public:
  UpdatePass(KOVIndexInterface& index, KOVUpdateCtr& controller, const KOVFunctionTrace& trace)
      : index_(index),
        proxy_(*index.get_pCEP()),
        engine_(*index.engine_),
        controller_(controller),
        trace_(trace),
        queue_(index.getDataDirectory(), index.getWorkDirectory()) {}

  // False when there was nothing to do, and the run has ended. Otherwise it is left continuing.
  bool run() {
    try {
      prepare();
      if (!selectRequests()) {
        trace_.note("request list empty");
        index_.closeDocumentStatus();
        controller_.cancel();
        return false;
      }
      engine_.abendHandler().run([this] { collect(); });
      storeMessages();
      endUpdateRun();
      commit();
      return true;
    } catch (...) {
      fail(currentError());
    }
  }

  bool limitReached() const { return limitReached_; }
  std::uint32_t updateDocuments() const { return updateDocuments_; }

 private:
  void prepare() {
    if (!index_.library_.isInit()) index_.initLibrary();
    {
      const auto lock = lockMessages(proxy_);
      index_.errorTable_.init(*index_.get_QZE(), index_.getDataDirectory());
    }
    index_.initEngine(controller_, index_.getIndexType());
    index_.startUpdate(controller_);
  }

  // Leaves the first request in `request_`; false when there is none.
  bool selectRequests() {
    startQueue();
    queue_.init(kQueueFileName, /*keep=*/true);
    if (!controller_.isContinuing()) {
      // After the clock has been set back, requests from before the start look as if they had not
      // been made yet.
      index_.updateLimit_ =
          queue_.isAheadOfClock() ? queue_.get_time() : KOVTime16(controller_.get_startTime());
    }
    queue_.set_time(index_.updateLimit_);
    queue_.read();
    stopQueue();

    queue_.sort();
    const bool found = queue_.getNextDIDListEntry(request_);
    queueIsInvolved_ = false;

    // Not before the queue lock was held: see openDocumentStatus.
    index_.openDocumentStatus(StatusWriter::Update, controller_);
    return found;
  }

  void collect() {
    engine_.startCollection();
    do {
      if (request_.get_action() == DocumentAction::Delete) {
        removeDocument(request_.get_DID());
      } else {
        addOrReplace(request_.get_DID());
        words_ += engine_.get_wordCount();
        limitReached_ = index_.updateLimitReached(words_, engine_.primaryGeneration());
      }
    } while (!limitReached_ && queue_.getNextDIDListEntry(request_));

    std::uint32_t primaryDocuments = 0;
    engine_.endCollection(primaryDocuments, updateDocuments_);
    controller_.set_documentCounts(primaryDocuments, updateDocuments_);
  }

  void removeDocument(const KOVDocumentID& id) {
    engine_.removeDocument(id);
    index_.recordDocumentStatus(id, DocumentStatus::LeftOut, 0);
  }

  void addOrReplace(const KOVDocumentID& id) {
    const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "addOrReplace");
    trace.note(id);

    KOVDocument document(index_.library_, id);
    DocumentStatus status = document.access();
    std::uint32_t reason = reasonFor(status);
    if (status == DocumentStatus::Available) {
      status = indexDocument(document, reason);
    } else if (status == DocumentStatus::NotNow) {
      retries_.add(id, DocumentAction::AddOrReplace);
    }
    index_.recordDocumentStatus(id, status, reason);
  }

  DocumentStatus indexDocument(KOVDocument& document, std::uint32_t& reason) {
    if (engine_.get_wordCount() == 0)
      engine_.controlBlock().keySeparator = document.get_separator();
    const DocumentStatus status = index_.indexDocument(document, reason);
    if (status != DocumentStatus::Indexed) {
      const std::string kind(errorSentence(Error::DocumentRefused));
      const std::string why(reason != 0 ? errorSentence(static_cast<Error>(reason)) : "");
      index_.library_.addDocumentError(document.get_id(), kind.c_str(), why.c_str());
    }
    return status;
  }

  void storeMessages() {
    if (!index_.errorTable_.hasAdded()) return;
    const auto lock = lockMessages(proxy_);
    proxy_.set_docErrorCount(index_.errorTable_.append());
  }

  void endUpdateRun() {
    if (!std::exchange(moduleIsTold_, true)) index_.endUpdateRun();
  }

  // The requests leave the queue only when both their effect and their statuses are on disk, and in
  // the same step in which the retries enter it. If we die before that, the next run repeats them,
  // which is harmless. Any other order would lose something.
  void commit() {
    controller_.continues();
    index_.stampDocumentStatus(controller_.get_lastStopTime());

    startQueue();
    queue_.removePerformedRequests(request_, /*completed=*/!limitReached_, retries_);
    queueIsInvolved_ = false;
    stopQueue();

    index_.deliverDocumentStatus();
  }

  // The controller is first asked for during the update's run, so it also serves a disabled queue.
  void startQueue() {
    queueController_ = &proxy_.get_queueController();
    queueController_->start();
    queueIsInvolved_ = true;
  }

  void stopQueue() {
    queueController_->set_qSize(static_cast<std::int32_t>(queue_.get_count()));
    queueController_->stop();
  }

  // The update's controller comes last, since whoever waits for the run goes on from there.
  [[noreturn]] void fail(const KOVException& error) {
    const KOVReason reason(error.code());
    engine_.abandonRun();
    windUp([&] { endUpdateRun(); });
    windUp([&] { index_.closeDocumentStatus(); });
    if (queueIsInvolved_) windUp([&] { queueController_->stopWithError(reason); });
    windUp([&] { controller_.stopWithError(reason); });
    throw error;
  }

  KOVIndexInterface& index_;
  KOVIndexCatalogEntryProxy& proxy_;
  KOVIndexEngineInterface& engine_;
  KOVUpdateCtr& controller_;
  const KOVFunctionTrace& trace_;

  KOVScheduledRequests queue_;
  KOVQueueCtr* queueController_ = nullptr;
  bool queueIsInvolved_ = false;     // a failure now puts the queue function in error too
  KOVInternalDIDListEntry request_;  // the last one taken
  KOVDIDSequence retries_;

  std::uint32_t words_ = 0;
  bool limitReached_ = false;
  std::uint32_t updateDocuments_ = 0;
  bool moduleIsTold_ = false;  // that the collection is over
};

bool KOVIndexInterface::updateIndex(KOVUpdateCtr& controller) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "updateIndex");
  UpdatePass pass(*this, controller, trace);
  controller.start();
  if (!pass.run()) return false;

  const ScopeFailure endRun([&] { controller.cancel(); });
  endUpdate(pass.updateDocuments());
  if (!pass.limitReached()) controller.cancel();
  return pass.limitReached();
}

}  // namespace orn
