// The clean-up controller.
#include "code/headers/admin/clean_controller.h"

namespace orn {

// Admits a clean-up only while the function mutex is free and no periodic run is active, except
// one in state KOVAUTO_CLEANUP.
KOVCleanCtr::KOVCleanCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler)
    : ExclusiveCtr(environment, handler, IndexFunction::CleanUp, KOV_AT_MUTEX_FUNCTION,
                   "KOVCleanCtr") {}

void KOVCleanCtr::refuseConflicts() {
  refuseIfHeld(KOV_AT_MUTEX_FUNCTION);
  refuseIfPeriodicRunIsNot(KOVAUTO_CLEANUP);
}

}  // namespace orn
