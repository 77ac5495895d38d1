// The protocol of the functions that run only once at a time.
#include "code/headers/admin/exclusive_controller.h"

#include "code/headers/admin/element_handler.h"
#include "code/headers/indexing/index_factory.h"
#include "code/headers/indexing/index_file_service.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

// What the trace says stands when only letting go of a run's locks failed.
constexpr char kEndRecorded[] = "the end of the run is recorded";

}  // namespace

bool isRefusal(Error error) {
  switch (error) {
    case Error::FunctionDisabled:
    case Error::FunctionInError:
    case Error::FunctionBusy:
    case Error::FunctionMutex:
    case Error::IndexSuspended:
    case Error::IndexNotUsable:
    case Error::InstanceStopping:
      return true;
    default:
      return false;
  }
}

ExclusiveCtr::ExclusiveCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler,
                           IndexFunction function, KOV_AT_SEM_MUTEX runMutex, const char* name)
    : KOVFktCtr(environment, handler, function), runMutex_(runMutex), name_(name) {}

ExclusiveCtr::~ExclusiveCtr() = default;

// May it run?

int ExclusiveCtr::isReady() const {
  const KOVAtCtr& record = committedRecord();
  if (!record.isEnabled()) raise(Error::FunctionDisabled);
  // Of an index that is not active, a mark that no run backs waits for the repair after the resume,
  // and meanwhile the suspension is what turns a start away.
  if (record.isInProcess() && (handler().isActive() || isHeld(runMutex_))) {
    raise(Error::FunctionBusy);
  }
  if (record.isInError()) raise(Error::FunctionInError);
  return 0;
}

void ExclusiveCtr::repair() { handler().repair(); }

void ExclusiveCtr::check() { iCheck(); }

void ExclusiveCtr::iCheck() {
  repair();
  isReady();
  refuseConflicts();
}

bool ExclusiveCtr::isHeld(KOV_AT_SEM_MUTEX mutex) const { return semaphores().isRunning(mutex); }

void ExclusiveCtr::refuseIfHeld(KOV_AT_SEM_MUTEX mutex) const {
  if (isHeld(mutex)) raise(Error::FunctionBusy);
}

void ExclusiveCtr::refuseIfPeriodicRunIsNot(KOVAutoMachineState allowed) const {
  if (committedInfo().get_auto().state != allowed) refuseIfHeld(KOV_AT_MUTEX_PERIODIC);
}

// The start of a run

void ExclusiveCtr::start() {
  KOVLockGuard element(handler(), kPropagate);
  iCheck();
  beginRun();
}

void ExclusiveCtr::beginRun() {
  const auto failure = abandonOnFailure("start");
  begin();
  takeRunMutex();
  handler().releaseStarter();
  keepRecord();
  markStarted();
  commit();
  addFlag(kStarted);
}

void ExclusiveCtr::takeRunMutex() {
  if (holdsRunMutex_) return;
  semaphores().lock(runMutex_);
  holdsRunMutex_ = true;
}

void ExclusiveCtr::markStarted() {
  if (!isContinuing()) workingRecord().start();
}

void ExclusiveCtr::requireStarted() const {
  if (isStarted()) return;
  raise(runMutex_ == KOV_AT_MUTEX_QUEUE ? Error::QueueMutex : Error::FunctionMutex, os::kNotOwner);
}

void ExclusiveCtr::continueRun() {
  clearFlags();
  addFlag(kContinuing);
}

// The end of a run

void ExclusiveCtr::stop() {
  const auto failure = abandonOnFailure("stop");
  if (!hasRun()) return stopWithoutRun();
  KOVLockGuard element(handler(), kPropagate);
  begin();
  if (has(kError)) {
    workingRecord().setError(reason());
  } else {
    markSucceeded();
  }
  concludeRun(element);
}

// A caller whose `stop` has failed comes here to report that. The marks may be another run's by
// now, and so may the generations, so nothing but the error is written.
void ExclusiveCtr::stopWithoutRun() {
  if (!has(kError)) requireStarted();
  KOVLockGuard element(handler(), kPropagate);
  begin();
  workingRecord().setError(reason());
  endRun(kEndRecorded);
}

void ExclusiveCtr::markSucceeded() {
  KOVAtCtr& record = workingRecord();
  record.set_lastStart(record.get_inProcess());
  record.stop();
}

void ExclusiveCtr::markIdle() { workingRecord().clearInProcess(); }

void ExclusiveCtr::concludeRun(KOVLockGuard&) {
  markIdle();
  endRun(kEndRecorded);
}

void ExclusiveCtr::cancel() {
  if (!hasRun()) return;
  const auto failure = abandonOnFailure("cancel");
  KOVLockGuard element(handler(), kPropagate);
  begin();
  restoreRecord();
  endRun("the cancel is recorded");
}

void ExclusiveCtr::restoreRecord() { workingRecord().restoreRun(beforeRun_); }

void ExclusiveCtr::endRun(const char* recorded) {
  const bool failed = has(kError);
  clearFlags();
  failed ? commitError() : commit();
  recorded_ = recorded;
  releaseMutexes();
}

// The disk that failed the run is likely to fail this commit too, and a run that left no error
// behind would pass for a success.
void ExclusiveCtr::commitError() {
  try {
    commit();
  } catch (const KOVException& error) {
    if (!isRefusal(error.code())) handler().get_entry().commit();
    throw;
  }
}

void ExclusiveCtr::releaseMutexes() {
  if (std::exchange(holdsRunMutex_, false)) semaphores().unlock(runMutex_);
}

// The in-process mark may stay behind. With the mutex free, the next check clears it. A failure
// after the end or the cancel was committed changes nothing of what that recorded.
void ExclusiveCtr::abandonRun(const char* operation) {
  clearFlags();
  releaseMutexes();
  if (KOVTrace::isActive()) {
    KOVTrace::write(
        TraceLevel::Error, std::string(name_) + "::" + operation + "()",
        recorded_ ? std::string(recorded_) + ", and stands; only letting go of its locks failed"
                  : "the run is given up");
  }
}

// The generations

void ExclusiveCtr::getActiveDB(KOVActiveDB& primary, KOVActiveDB& secondary) const {
  const GenerationSelectors active = committedInfo().get_selectors();
  primary = active.primary;
  secondary = active.secondary;
}

KOVIndexFileService& ExclusiveCtr::get_fileService() {
  if (fileService_) return *fileService_;
  KOVIndexInfo index(handler().get_indexID());
  index.set_dataPath(handler().get_dataPath());
  index.set_workPath(handler().get_workPath());
  index.set_indexType(committedInfo().get_indexType());
  fileService_ = KOVIndexFactory::getIndexFileService(environment(), index);
  if (!fileService_) raise(Error::NoFileService);
  return *fileService_;
}

}  // namespace orn
