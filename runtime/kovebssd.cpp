// The master mutex of an instance, and the semaphores of the daemon's mailbox.
#include "code/headers/admin/settings.h"
#include "code/headers/runtime/base_semaphores.h"
#include "code/headers/runtime/semaphore_answers.h"
#include "platform/services/scope_guard.h"

namespace orn {
namespace {

// Manages the master mutex, which the handler holds itself, and the base mutex, reply event and
// request event, which live in an element that may be absent. The private lookups mutex() and
// event() turn an enum value into a semaphore, and the other methods act on what they return. An
// unknown value gives null and is passed over, while a known one whose element is absent raises
// kNotOpen.
constexpr char kReplyLetter = 'A';
constexpr char kRequestLetter = 'B';
constexpr char kBaseMutexLetter = 'C';
constexpr std::int32_t kReplyWait = 10'000;

// Whatever is not the master mutex counts as the base mutex; the lookups sort out unknown values
// beforehand.
Error errorOf(KOV_BASE_SEM_MUTEX which) {
  return which == KOV_BASE_MASTER ? Error::MasterMutex : Error::BaseMutex;
}

Error errorOf(KOV_BASE_SEM_EVENT which) {
  return which == KOV_BASE_REPLY ? Error::ReplyEvent : Error::RequestEvent;
}

}  // namespace

void KOVBaseOSSemElement::init() {
  baseMutex.init();
  replyEvent.init();
  requestEvent.init();
}

// The key comes from the settings, not from the caller, and the answer is returned unchecked, so
// the caller has to look at it.
int KOVBaseSemHandler::createMasterSem() { return master_.create(settings_.get_masterBaseKey()); }
int KOVBaseSemHandler::openMasterSem() { return master_.open(settings_.get_masterBaseKey()); }

void KOVBaseSemHandler::create(const KOVSharedKey& key) {
  // Resets all three if one cannot be created. The master mutex is not touched.
  const ScopeFailure undo([this] { element_->init(); });
  checkAnswer(element_->replyEvent.create(key.withLetter(kReplyLetter)), Error::SemaphoreCreate);
  checkAnswer(element_->requestEvent.create(key.withLetter(kRequestLetter)),
              Error::SemaphoreCreate);
  checkAnswer(element_->baseMutex.create(key.withLetter(kBaseMutexLetter)), Error::SemaphoreCreate);
}

void KOVBaseSemHandler::open(const KOVSharedKey& key) {
  checkAnswer(element_->replyEvent.open(key.withLetter(kReplyLetter)), Error::SemaphoreOpen);
  checkAnswer(element_->requestEvent.open(key.withLetter(kRequestLetter)), Error::SemaphoreOpen);
  checkAnswer(element_->baseMutex.open(key.withLetter(kBaseMutexLetter)), Error::SemaphoreOpen);
}

void KOVBaseSemHandler::close() {
  // Without an element there is nothing to close, and this is no error.
  if (!element_) return;
  // All three closes run before the check, so one failure does not leave the others open.
  const int reply = element_->replyEvent.close();
  const int request = element_->requestEvent.close();
  const int base = element_->baseMutex.close();
  checkAnswer(firstFailure({base, request, reply}), Error::SemaphoreClose);
}

KOVOSMutexSem* KOVBaseSemHandler::mutex(KOV_BASE_SEM_MUTEX which) {
  // Comes before the test of element_, so the master mutex can be used with no element at all.
  if (which == KOV_BASE_MASTER) return &master_;
  if (which != KOV_BASE_MUTEX) return nullptr;
  // Reports a missing element under the error of the semaphore that was asked for.
  if (!element_) raise(errorOf(which), os::kNotOpen);
  return &element_->baseMutex;
}

KOVOSEventSem* KOVBaseSemHandler::event(KOV_BASE_SEM_EVENT which) {
  if (which != KOV_BASE_REPLY && which != KOV_BASE_REQUEST) return nullptr;
  if (!element_) raise(errorOf(which), os::kNotOpen);
  return which == KOV_BASE_REPLY ? &element_->replyEvent : &element_->requestEvent;
}

void KOVBaseSemHandler::lock(KOV_BASE_SEM_MUTEX which) {
  if (auto* chosen = mutex(which)) checkWait(chosen->request(kTenMinutes), errorOf(which));
}

void KOVBaseSemHandler::unlock(KOV_BASE_SEM_MUTEX which) {
  if (auto* chosen = mutex(which)) checkAnswer(chosen->release(), errorOf(which));
}

bool KOVBaseSemHandler::isRunning(KOV_BASE_SEM_MUTEX which) {
  // Reads as (master or element_) ? mutex : null. The test comes first because mutex() would raise
  // without an element, whereas this question should then just get false.
  const auto* chosen = which == KOV_BASE_MASTER || element_ ? mutex(which) : nullptr;
  int state = 0;
  // A failed query also gives false, so false does not prove that the mutex is free.
  return chosen && chosen->query(state) == os::kHeld;
}

void KOVBaseSemHandler::wait(KOV_BASE_SEM_EVENT which) {
  // A reply is waited for only up to kReplyWait, while a wait for requests has no end.
  const std::int32_t limit = which == KOV_BASE_REPLY ? kReplyWait : os::kNoLimit;
  if (auto* chosen = event(which)) checkWait(chosen->wait(limit), errorOf(which));
}

void KOVBaseSemHandler::post(KOV_BASE_SEM_EVENT which) {
  if (auto* chosen = event(which)) checkAnswer(chosen->post(), errorOf(which));
}

void KOVBaseSemHandler::reset(KOV_BASE_SEM_EVENT which) {
  // Resetting an event that is not posted is accepted, so callers need not know its state.
  if (auto* chosen = event(which)) checkAnswer(chosen->reset(), os::kAlreadyReset, errorOf(which));
}

int KOVBaseSemHandler::query(KOV_BASE_SEM_EVENT which) {
  // Stays 0 for an unknown event.
  int state = 0;
  if (auto* chosen = event(which)) checkAnswer(chosen->query(state), errorOf(which));
  return state;
}

}  // namespace orn
