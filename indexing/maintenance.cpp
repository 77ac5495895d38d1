// The index object: the reorganisation and the clean-up, as the background program runs them.
#include "code/headers/admin/clean_controller.h"
#include "code/headers/admin/reorg_controller.h"
#include "code/headers/indexing/engine_interface.h"
#include "code/headers/indexing/index_interface.h"
#include "indexing/function_support.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

// Either count alone is enough: 0 primary and 5 update documents pass, but only while the engine
// reports an update generation. With kNoGeneration the answer is false, however many documents
// there are.
bool hasSomethingToReorganise(KOVIndexCatalogEntryProxy& index, const KOVEngine& engine) {
  std::uint32_t primaryDocuments = 0;
  std::uint32_t updateDocuments = 0;
  index.get_documentCounts(primaryDocuments, updateDocuments);
  const bool hasDocuments = primaryDocuments != 0 || updateDocuments != 0;
  return hasDocuments && engine.updateGeneration() != kNoGeneration;
}

}  // namespace

void KOVIndexInterface::forcedReorg() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "forcedReorg");
  KOVReorgCtr& controller = get_pCEP()->get_reorgController();
  controller.start();

  // Tells the handler below whether `endReorg` is still due. It turns true before `endReorg` is
  // called, so a failure inside that call doesn't lead to a second one.
  bool moduleIsTold = false;
  try {
    initEngine(controller, getIndexType());
    if (!hasSomethingToReorganise(*get_pCEP(), *engine_)) {
      trace.note("prim./upd.: #doc: 0 or no secondary DB");
      // This path returns before `startReorg`, so the controller is cancelled and `endReorg` is
      // not called.
      controller.cancel();
      return;
    }
    engine_->abendHandler().run([&] { reorganise(controller); });
    moduleIsTold = true;
    endReorg();
    controller.stop();
  } catch (...) {
    // Taken before the winding-up, so that the controller's code and the rethrown exception both
    // come from the original failure.
    const KOVException error = currentError();
    engine_->abandonRun();
    if (!moduleIsTold) windUp([&] { endReorg(); });
    windUp([&] { controller.stopWithError(KOVReason(error.code())); });
    throw error;
  }
}

void KOVIndexInterface::reorganise(KOVReorgCtr& controller) {
  startReorg(controller);
  std::uint32_t primaryDocuments = 0;
  std::uint32_t updateDocuments = 0;
  engine_->reorg(primaryDocuments, updateDocuments);
  // The counts that the engine filled in reach the controller before `forcedReorg` stops it.
  controller.set_documentCounts(primaryDocuments, updateDocuments);
}

void KOVIndexInterface::forcedCleanUp() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "forcedCleanUp");
  KOVCleanCtr& controller = get_pCEP()->get_cleanController();
  KOVQueueCtr& queue = get_pCEP()->get_queueController();
  controller.start();

  try {
    initLibrary();
    initEngine(controller, getIndexType());
    const bool queuedDeletions = engine_->cleanUp(getDataDirectory(), library_, queue) == 1;
    controller.stop();
    // Waits until the clean-up's own controller has stopped, which is why the result of `cleanUp`
    // is kept in a flag.
    if (queuedDeletions) cleanUpScheduled();
  } catch (...) {
    const KOVException error = currentError();
    windUp([&] { controller.stopWithError(KOVReason(error.code())); });
    throw error;
  }
}

}  // namespace orn
