// What all function controllers share.
#include "code/headers/admin/function_controller.h"

#include "code/headers/admin/element_handler.h"

namespace orn {

// Gives the controllers their common steps for switching a function on or off, ending it with an
// error and committing. A change takes the element lock, calls begin, edits the working record and
// commits. The switches name the base commit explicitly, so a derived controller's override is not
// used.
void KOVFktCtr::disable() {
  KOVLockGuard element(handler(), kPropagate);
  begin();
  workingRecord().disable();
  KOVFktCtr::commit();
}

void KOVFktCtr::enable() {
  KOVLockGuard element(handler(), kPropagate);
  begin();
  workingRecord().enable();
  KOVFktCtr::commit();
}

void KOVFktCtr::stopWithError(const KOVReason& reason) {
  // stop() reads the flag and the reason, so both are set first.
  addFlag(kError);
  reason_ = reason;
  stop();
}

KOVAtElementSemHandler& KOVFktCtr::semaphores() const { return handler_.get_semHandler(); }
const KOVAtIndexInfo& KOVFktCtr::committedInfo() const { return handler_.get_committedInfo(); }
KOVAtIndexInfo& KOVFktCtr::workingInfo() const { return handler_.get_workingInfo(); }

void KOVFktCtr::begin() { handler_.begin(); }

void KOVFktCtr::commit() {
  // Comes first so that a refusal leaves nothing committed.
  handler_.active();
  handler_.commit();
}

}  // namespace orn
