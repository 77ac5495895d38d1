// The reorganisation controller.
#include "code/headers/admin/reorg_controller.h"
#include "code/headers/admin/update_controller.h"

namespace orn {

// Moves an index to its other generation, as a run of its own or as part of a continuing update.
// In the second case conflict checks and the run mutex are left to the update.
KOVReorgCtr::KOVReorgCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler,
                         const KOVUpdateCtr& update)
    : SwitchingCtr(environment, handler, IndexFunction::Reorg, "KOVReorgCtr"), update_(update) {}

void KOVReorgCtr::refuseConflicts() {
  if (update_.isContinuing()) return;
  refuseIfHeld(KOV_AT_MUTEX_FUNCTION);
  refuseIfPeriodicRunIsNot(KOVAUTO_REORG);
}

void KOVReorgCtr::waitForTargetGeneration() {
  // Readers of the current primary may go on, as only the generation about to become primary is
  // waited for.
  waitForPrimary(otherGeneration(committedInfo().get_primary()));
}

void KOVReorgCtr::start() {
  check();  // waits for readers, which must not happen under the element lock
  // Checks again under the element lock, since another run may have started meanwhile.
  ExclusiveCtr::start();
}

void KOVReorgCtr::takeRunMutex() {
  if (!update_.isContinuing()) ExclusiveCtr::takeRunMutex();
}

void KOVReorgCtr::advance(GenerationSelectors& selectors) const {
  // Without a primary there is nothing to swap. The secondary is given up in either case.
  if (selectors.primary != kNoGeneration) selectors.primary = otherGeneration(selectors.primary);
  selectors.secondary = kNoGeneration;
}

void KOVReorgCtr::dropOldGenerations(GenerationSelectors active) {
  dropPrimariesExcept(active.primary);
  dropSecondariesExcept(active.secondary);
}

}  // namespace orn
