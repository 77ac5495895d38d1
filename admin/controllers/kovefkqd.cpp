// The queue controller.
#include <utility>

#include "code/headers/admin/element_handler.h"
#include "code/headers/admin/queue_controller.h"
#include "code/headers/admin/update_controller.h"
#include "code/headers/indexing/queue_access.h"
#include "platform/os/clock.h"

namespace orn {
namespace {

constexpr std::int32_t kWaitLimitMs = 12'000;
constexpr std::int32_t kWaitSliceMs = 500;

}  // namespace

KOVQueueCtr::KOVQueueCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler,
                         const KOVUpdateCtr& update)
    : ExclusiveCtr(environment, handler, IndexFunction::Queue, KOV_AT_MUTEX_QUEUE, "KOVQueueCtr"),
      updateRunning_(update.isStarted()) {}

int KOVQueueCtr::isReady() const {
  const KOVAtCtr& record = committedRecord();
  if (!record.isEnabled() && !updateRunning_) raise(Error::FunctionDisabled);
  if (record.isInError()) raise(Error::FunctionInError);
  return 0;
}

// A run that was killed, or whose end could not be committed, leaves its mark without the mutex.
// One that holds the queue now records the file's size when it ends, so it is left alone.
// A file that cannot be counted leaves the mark: the next user of the queue meets the error, and
// meanwhile the record's size is shown. The same goes for an index that is not active: the files
// of a suspended index are the operator's, also while it answers queries, and no run may start.
void KOVQueueCtr::repair() {
  if (!committedRecord().isInProcess() || !handler().isActive()) return;
  if (semaphores().isRunning(KOV_AT_MUTEX_QUEUE)) return;
  if (!semaphores().tryLock(KOV_AT_MUTEX_QUEUE, 0)) return;
  const ScopeExit release([this] { letGo(); });
  KOVLockGuard element(handler(), kPropagate);
  begin();
  KOVAtQCtr& record = workingInfo().get_queue();
  // A suspension may have begun while this waited for the element.
  if (!record.isInProcess() || !handler().isActive()) return;
  std::uint32_t queued = 0;
  try {
    queued = countQueuedRequests(handler().get_dataPath(), handler().get_workPath());
  } catch (const KOVException&) {
    return;
  }
  record.set_qsize(static_cast<std::int32_t>(queued));
  record.clearInProcess();
  handler().commit();
}

// The queue mutex comes before the element lock here, as it does for every holder that stops.
void KOVQueueCtr::start() {
  check();
  waitForTurn();
  ScopeFailure giveBack([this] { releaseMutexes(); });
  KOVLockGuard element(handler(), kPropagate);
  check();  // the holder before us may have ended with an error
  beginRun();
  begun_ = true;
}

// A mutex is not fair: who releases it and asks again at once is ahead of those who sleep on it.
// So the way to the queue leads through the spare mutex, which the next in line holds meanwhile.
// Being part of the queue's lock, it fails as the queue's mutex does.
void KOVQueueCtr::waitForTurn() {
  // The mutex would let its holder in a second time, and waiting cannot help.
  if (semaphores().mutex(KOV_AT_MUTEX_QUEUE).isHeldByThisThread()) raise(Error::TimedOut);

  const os::Deadline deadline{os::Milliseconds(kWaitLimitMs)};
  if (!semaphores().tryLock(KOV_AT_MUTEX_SPARE, kWaitLimitMs, Error::QueueMutex)) {
    raise(Error::TimedOut);
  }
  ScopeExit leaveTurnstile([this] { semaphores().unlock(KOV_AT_MUTEX_SPARE, Error::QueueMutex); });
  while (!semaphores().tryLock(KOV_AT_MUTEX_QUEUE, kWaitSliceMs)) {
    if (deadline.expired()) raise(Error::TimedOut);
  }
  adoptRunMutex();
}

// What fails after the end's commit is letting go of the element lock or of a mutex, which the
// trace shows: the record counts what the run queued, so the run has succeeded.
void KOVQueueCtr::stop() {
  keepCommittedEnd([this] { ExclusiveCtr::stop(); });
}

void KOVQueueCtr::cancel() {
  keepCommittedEnd([this] { ExclusiveCtr::cancel(); });
}

void KOVQueueCtr::keepCommittedEnd(const std::function<void()>& end) {
  endCommitted_ = false;
  try {
    end();
  } catch (const KOVException&) {
    if (!std::exchange(endCommitted_, false)) throw;
  }
  endCommitted_ = false;
}

// Only a start is refused for the index's status. What a run has done to the queue file by its end
// is done, and its record has to say so even when the index was suspended meanwhile.
void KOVQueueCtr::commit() {
  if (!begun_) handler().active();
  handler().commit();
  endCommitted_ = begun_;
}

void KOVQueueCtr::releaseMutexes() {
  begun_ = false;
  ExclusiveCtr::releaseMutexes();
}

// Its failure was written to the trace as it was raised.
void KOVQueueCtr::letGo() {
  try {
    semaphores().unlock(KOV_AT_MUTEX_QUEUE);
  } catch (const KOVException&) {
  }
}

void KOVQueueCtr::markStarted() {
  ExclusiveCtr::markStarted();
  qSize_ = workingInfo().get_queue().get_qsize();
}

void KOVQueueCtr::markSucceeded() {
  ExclusiveCtr::markSucceeded();
  workingInfo().get_queue().set_qsize(qSize_);
}

std::int32_t KOVQueueCtr::get_qSize() const {
  return isStarted() ? committedInfo().get_queue().get_qsize() : qSize_;
}

}  // namespace orn
