// The semaphores that the processes of a server share.
#include "code/headers/protocol/server_semaphores.h"
#include "code/headers/runtime/semaphore_answers.h"
#include "platform/services/scope_guard.h"

namespace orn {
namespace {

// Creates, opens and closes the two mutexes and the event that the processes of a server share.
// The three take their names from one key and differ by its letter, so create() in one process and
// open() in another must use the same key and letters. Locking picks a mutex by its enum value,
// and failures are raised as exceptions, except that wait() hands its answer back.
constexpr char kFirstLetter = 'A';
constexpr char kSecondLetter = 'B';
constexpr char kEventLetter = 'C';
constexpr std::int32_t kEventWait = 10'000;

}  // namespace

void ServerSemaphores::init() {
  first.init();
  second.init();
  event.init();
}

void KOVComSrvSemHandler::create(const KOVSharedKey& key) {
  // If the second or third create fails, the exception would leave the earlier ones behind; this
  // resets all three.
  const ScopeFailure undo([this] { semaphores_->init(); });
  checkAnswer(semaphores_->first.create(key.withLetter(kFirstLetter)), Error::SemaphoreCreate);
  checkAnswer(semaphores_->second.create(key.withLetter(kSecondLetter)), Error::SemaphoreCreate);
  checkAnswer(semaphores_->event.create(key.withLetter(kEventLetter)), Error::SemaphoreCreate);
}

void KOVComSrvSemHandler::open(const KOVSharedKey& key) {
  checkAnswer(semaphores_->first.open(key.withLetter(kFirstLetter)), Error::SemaphoreOpen);
  checkAnswer(semaphores_->second.open(key.withLetter(kSecondLetter)), Error::SemaphoreOpen);
  checkAnswer(semaphores_->event.open(key.withLetter(kEventLetter)), Error::SemaphoreOpen);
}

void KOVComSrvSemHandler::close() {
  // All three are closed before any answer is checked, so that a failure of one does not keep the
  // others open.
  const int first = semaphores_->first.close();
  const int second = semaphores_->second.close();
  const int event = semaphores_->event.close();
  checkAnswer(firstFailure({event, second, first}), Error::SemaphoreClose);
}

KOVOSMutexSem* KOVComSrvSemHandler::mutex(KOV_COM_SRV_MUTEX which) {
  if (which == kFirstServerMutex) return &semaphores_->first;
  // Null stands for an unknown value, which lock() and unlock() then pass over without an error.
  return which == kSecondServerMutex ? &semaphores_->second : nullptr;
}

void KOVComSrvSemHandler::lock(KOV_COM_SRV_MUTEX which) {
  // Waits without limit, unlike the slot mutexes.
  if (auto* chosen = mutex(which)) checkAnswer(chosen->request(os::kNoLimit), Error::FunctionMutex);
}

void KOVComSrvSemHandler::unlock(KOV_COM_SRV_MUTEX which) {
  if (auto* chosen = mutex(which)) checkAnswer(chosen->release(), Error::FunctionMutex);
}

int KOVComSrvSemHandler::wait() { return semaphores_->event.wait(kEventWait); }

}  // namespace orn
