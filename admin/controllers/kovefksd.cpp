// The search controller.
#include "admin/controllers/database_counters.h"
#include "code/headers/admin/search_controller.h"

namespace orn {

// Lets searches run side by side by counting readers per generation instead of holding a run
// mutex. start captures a stamp of the active generations and the last update and reorganisation
// stops. stop and cancel count down the captured generations, even if others are active by then,
// and a started search goes on answering from its capture.
KOVSearchCtr::KOVSearchCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler)
    : KOVFktCtr(environment, handler, IndexFunction::Search) {}

int KOVSearchCtr::isReady() const {
  const KOVAtCtr& record = committedRecord();
  if (!record.isEnabled()) raise(Error::FunctionDisabled);
  if (record.isInError()) raise(Error::FunctionInError);
  return 0;
}

void KOVSearchCtr::check() {
  isReady();
  if (committedInfo().get_primary() == kNoGeneration) raise(Error::IndexEmpty);
  if (semaphores().isRunning(KOV_AT_MUTEX_RESOURCE)) raise(Error::IndexResourceBusy);
}

void KOVSearchCtr::start() {
  do {
    // Checking anew in each round ends the loop with an error once the index is empty or its
    // resource is taken.
    check();
  } while (!becomeReaderOf(committedStamp()));
  addFlag(kStarted);
}

// A writer first commits its selectors, or takes the resource, and then looks at the counters. We
// first count ourselves and then look at what writers do. So it sees us or we see it, and no lock
// is needed.
bool KOVSearchCtr::becomeReaderOf(const ContentStamp& content) {
  // The primary may have gone since check(). primaryDatabase would map "none" to the first
  // generation's counter and count a reader there.
  if (content.selectors.primary == kNoGeneration) return false;
  countUp(content.selectors);
  // If primary 1 was counted and a writer has since committed 2, the count on 1 is taken back and
  // the next round tries 2.
  if (committedStamp() != content || semaphores().isRunning(KOV_AT_MUTEX_RESOURCE)) {
    countDown(content.selectors);
    return false;
  }
  captured_ = content;
  return true;
}

void KOVSearchCtr::stop() {
  resetSem();
  clearFlags();
}

void KOVSearchCtr::cancel() {
  if (!isStarted()) return;
  // Cleared first, so that a repeated cancel does not count down twice.
  clearFlags();
  resetSem();
}

void KOVSearchCtr::resetSem() {
  if (captured_.selectors.primary == kNoGeneration) raise(Error::SearchNotStarted);
  countDown(captured_.selectors);
}

void KOVSearchCtr::countUp(GenerationSelectors selectors) {
  semaphores().increase(primaryDatabase(selectors.primary));
  if (selectors.secondary != kNoGeneration) {
    semaphores().increase(secondaryDatabase(selectors.secondary));
  }
}

void KOVSearchCtr::countDown(GenerationSelectors selectors) {
  semaphores().decrease(primaryDatabase(selectors.primary));
  if (selectors.secondary != kNoGeneration) {
    semaphores().decrease(secondaryDatabase(selectors.secondary));
  }
}

ContentStamp KOVSearchCtr::committedStamp() const {
  const KOVAtIndexInfo& info = committedInfo();
  // With the last stops in the stamp, a finished run shows even where the selectors are unchanged.
  return {info.get_selectors(), info.record(IndexFunction::Update).get_lastStop(),
          info.record(IndexFunction::Reorg).get_lastStop()};
}

ContentStamp KOVSearchCtr::contentStamp() const {
  return isStarted() ? captured_ : committedStamp();
}

void KOVSearchCtr::getActiveDB(KOVActiveDB& primary, KOVActiveDB& secondary) const {
  const GenerationSelectors selectors = contentStamp().selectors;
  primary = selectors.primary;
  secondary = selectors.secondary;
}

}  // namespace orn
