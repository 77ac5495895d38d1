// The update controller.
#include "code/headers/admin/element_handler.h"
#include "code/headers/admin/update_controller.h"

namespace orn {

KOVUpdateCtr::KOVUpdateCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler)
    : SwitchingCtr(environment, handler, IndexFunction::Update, "KOVUpdateCtr") {}

int KOVUpdateCtr::isReady() const {
  if (!isContinuing()) return ExclusiveCtr::isReady();
  // The in-process mark is this run's own.
  const KOVAtCtr& record = committedRecord();
  if (!record.isEnabled()) raise(Error::FunctionDisabled);
  if (record.isInError()) raise(Error::FunctionInError);
  return 0;
}

void KOVUpdateCtr::refuseConflicts() {
  if (!isContinuing()) refuseIfHeld(KOV_AT_MUTEX_FUNCTION);
  refuseIfPeriodicRunIsNot(KOVAUTO_UPDATE);
}

void KOVUpdateCtr::waitForTargetGeneration() {
  const GenerationSelectors active = committedInfo().get_selectors();
  waitForSecondary(otherGeneration(active.secondary));
  // A first build writes primary generation 1, which a search may have kept since before a clear.
  if (active.primary == kNoGeneration) waitForPrimary(kGeneration1);
}

void KOVUpdateCtr::start() {
  waitForTargetGeneration();
  ExclusiveCtr::start();
}

void KOVUpdateCtr::markStarted() {
  KOVAtIndexInfo& info = workingInfo();
  set_documentCounts(info.get_primaryDocCount(), info.get_secondaryDocCount());
  KOVAtUCtr& record = info.get_update();
  record.set_inProcess(isContinuing() ? record.get_runStart() : KOVTime::now());
}

void KOVUpdateCtr::continues() {
  requireStarted();
  const auto failure = abandonOnFailure("continues");
  KOVLockGuard element(handler(), kPropagate);
  begin();
  if (!isContinuing()) workingInfo().get_update().set_runStart(workingRecord().get_inProcess());
  markSucceeded();
  switchGenerations();
  continueRun();
  retireOldGenerations(element);
}

void KOVUpdateCtr::markIdle() {
  ExclusiveCtr::markIdle();
  workingInfo().get_update().clearRunStart();
}

void KOVUpdateCtr::restoreRecord() {
  if (isStarted()) {
    ExclusiveCtr::restoreRecord();
  } else {
    workingInfo().get_update().clearRunStart();  // the passes are committed, and stay
  }
}

void KOVUpdateCtr::advance(GenerationSelectors& selectors) const {
  if (selectors.primary == kNoGeneration && selectors.secondary == kNoGeneration) {
    selectors.primary = kGeneration1;
  } else {
    selectors.secondary = otherGeneration(selectors.secondary);
  }
}

void KOVUpdateCtr::dropOldGenerations(GenerationSelectors active) {
  dropSecondariesExcept(active.secondary);
  if (active.primary == kNoGeneration && active.secondary == kNoGeneration) {
    dropPrimariesExcept(kNoGeneration);
  }
}

}  // namespace orn
