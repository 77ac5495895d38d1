// The controller of the automatic machine.
#include "code/headers/admin/auto_controller.h"
#include "code/headers/admin/element_handler.h"

namespace orn {

// Runs the automatic machine under a mutex of its own and passes stop requests to it through the
// index's info.
KOVAutoCtr::KOVAutoCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler)
    : ExclusiveCtr(environment, handler, IndexFunction::AutoMachine, KOV_AT_MUTEX_AUTO,
                   "KOVAutoCtr") {}

void KOVAutoCtr::refuseConflicts() { refuseIfHeld(KOV_AT_MUTEX_AUTO); }

void KOVAutoCtr::markStarted() {
  ExclusiveCtr::markStarted();
  // Committed together with the start mark, so an earlier run's request does not carry over.
  workingInfo().get_auto().machine.clearStop();
}

void KOVAutoCtr::set_stop() {
  KOVLockGuard element(handler(), kPropagate);
  begin();
  // This only records the request and does not wait for the run to end.
  workingInfo().get_auto().machine.requestStop();
  commit();
}

}  // namespace orn
