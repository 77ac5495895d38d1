// The clear controller.
#include "code/headers/admin/clear_controller.h"
#include "code/headers/admin/element_handler.h"
#include "code/headers/indexing/index_file_service.h"

namespace orn {

KOVClearCtr::KOVClearCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler)
    : ExclusiveCtr(environment, handler, IndexFunction::CleanUp, KOV_AT_MUTEX_FUNCTION,
                   "KOVClearCtr") {}

void KOVClearCtr::commit() { handler().commit(); }

void KOVClearCtr::refuseConflicts() {
  if (!isContinuing()) refuseIfHeld(KOV_AT_MUTEX_FUNCTION);
  refuseIfPeriodicRunIsNot(KOVAUTO_CLEANUP);
}

void KOVClearCtr::start() {
  get_fileService();  // without one, it is better not to begin
  KOVLockGuard element(handler(), kPropagate);
  if (!isContinuing()) iCheck();
  beginRun();
}

void KOVClearCtr::continues() {
  requireStarted();
  const auto failure = abandonOnFailure("continues");
  KOVLockGuard element(handler(), kPropagate);
  begin();
  forgetContent();
  keepRecord();
  commit();
  continueRun();
}

// The record is committed first, so that it never names files that are gone.
void KOVClearCtr::concludeRun(KOVLockGuard& element) {
  if (!isContinuing()) forgetContent();
  markIdle();
  clearFlags();
  commit();
  element.unlock();
  for (KOVActiveDB generation : {kGeneration1, kGeneration2}) {
    get_fileService().clearFiles(generation, generation, generation);
  }
  releaseMutexes();
}

void KOVClearCtr::forgetContent() {
  KOVAtIndexInfo& info = workingInfo();
  info.set_selectors({});
  info.set_docErrorCount(0);
  info.set_primaryDocCount(0);
  info.set_secondaryDocCount(0);
}

}  // namespace orn
