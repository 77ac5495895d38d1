// The switch of generations at the end of an update or a reorganisation.
#include "code/headers/admin/switching_controller.h"

#include "admin/controllers/database_counters.h"
#include "code/headers/admin/element_handler.h"
#include "code/headers/indexing/index_file_service.h"

namespace orn {

SwitchingCtr::SwitchingCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler,
                           IndexFunction function, const char* name)
    : ExclusiveCtr(environment, handler, function, KOV_AT_MUTEX_FUNCTION, name) {}

void SwitchingCtr::check() {
  iCheck();
  waitForTargetGeneration();
}

void SwitchingCtr::set_documentCounts(std::uint32_t primary, std::uint32_t secondary) {
  primaryCount_ = primary;
  secondaryCount_ = secondary;
}

void SwitchingCtr::lockResource() {
  if (!holdsResource_) semaphores().lock(KOV_AT_MUTEX_RESOURCE);
  holdsResource_ = true;
  const GenerationSelectors active = committedInfo().get_selectors();
  waitForPrimary(active.primary);
  waitForSecondary(active.secondary);
}

void SwitchingCtr::releaseResource() {
  if (std::exchange(holdsResource_, false)) semaphores().unlock(KOV_AT_MUTEX_RESOURCE);
}

void SwitchingCtr::releaseMutexes() {
  releaseResource();
  ExclusiveCtr::releaseMutexes();
}

void SwitchingCtr::concludeRun(KOVLockGuard& element) {
  // Between two passes nothing has been written that could be switched to.
  if (isStarted() && !has(kError)) {
    switchGenerations();
    retireOldGenerations(element);
  }
  ExclusiveCtr::concludeRun(element);
}

GenerationSelectors SwitchingCtr::nextSelectors() const {
  if (primaryCount_ == 0 && secondaryCount_ == 0) return {};
  GenerationSelectors selectors = workingInfo().get_selectors();
  advance(selectors);
  selectors.feature = otherGeneration(selectors.feature);
  return selectors;
}

void SwitchingCtr::switchGenerations() {
  KOVAtIndexInfo& info = workingInfo();
  info.set_selectors(nextSelectors());
  info.set_primaryDocCount(primaryCount_);
  info.set_secondaryDocCount(secondaryCount_);
  commit();
  releaseResource();
}

// The new selectors are committed, so no search can join the readers of an old generation.
void SwitchingCtr::retireOldGenerations(KOVLockGuard& element) {
  const GenerationSelectors active = committedInfo().get_selectors();
  element.unlock();
  dropOldGenerations(active);
  get_fileService().dropFeatureGeneration(otherGeneration(active.feature));
  element.lock();
  begin();
}

void SwitchingCtr::waitForPrimary(KOVActiveDB generation) {
  semaphores().waitForDB(primaryDatabase(generation));
}

void SwitchingCtr::waitForSecondary(KOVActiveDB generation) {
  semaphores().waitForDB(secondaryDatabase(generation));
}

void SwitchingCtr::dropPrimariesExcept(KOVActiveDB active) {
  for (KOVActiveDB generation : {kGeneration1, kGeneration2}) {
    if (generation == active) continue;
    waitForPrimary(generation);
    get_fileService().dropPrimaryGeneration(generation);
  }
}

void SwitchingCtr::dropSecondariesExcept(KOVActiveDB active) {
  for (KOVActiveDB generation : {kGeneration1, kGeneration2}) {
    if (generation == active) continue;
    waitForSecondary(generation);
    get_fileService().dropUpdateGeneration(generation);
  }
}

}  // namespace orn
