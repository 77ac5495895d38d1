// The semaphores of one index.
#include <algorithm>

#include "code/headers/runtime/index_semaphores.h"
#include "code/headers/runtime/semaphore_answers.h"
#include "platform/os/clock.h"

namespace orn {
namespace {

using namespace std::chrono_literals;

// Handles the mutexes, the event and the reader counters of one index, whose names are one key
// with varying letters. Callers name a role, and kRoles turns it into a mutex, a time limit and
// the error to raise; values outside the tables are passed over. A handshake between two processes
// runs as reset2Proc(), then post2proc() by the other side, then wait2Proc(), with the process
// mutex held from the first to the last. Readers of a database are counted up and down, and
// waitForDB() waits until none is left.
constexpr char kFirstLetter = 'A';
constexpr char kEventLetter = 'J';
constexpr std::int32_t kHandshakeWait = 60'000;

// By KOV_AT_SEM_MUTEX.
constexpr struct MutexRole {
  // Picks the mutex, counted from 'A', so 'E' is element 4. Two roles share 'B': they lock the
  // same mutex and differ only in limit and error.
  char letter;
  std::int32_t wait;
  Error failure;
} kRoles[] = {
    {'E', os::kNoWait, Error::FunctionMutex}, {'B', kHandshakeWait, Error::ProcessHandshake},
    {'G', os::kNoWait, Error::FunctionMutex}, {'H', os::kNoWait, Error::FunctionMutex},
    {'C', kTenMinutes, Error::MessagesMutex}, {'D', kTenMinutes, Error::SpareMutex},
    {'B', kTenMinutes, Error::QueueMutex},    {'A', kTenMinutes, Error::ElementMutex},
    {'F', os::kNoWait, Error::FunctionMutex},
};

// By KOVDataBase.
constexpr Error kCounterErrors[] = {Error::Primary1Counter, Error::Primary2Counter,
                                    Error::Secondary1Counter, Error::Secondary2Counter};
constexpr auto kPollPeriod = 3s;
constexpr std::uint32_t kPollsForReaders = 10'000;

// The cast turns a negative value into a huge one, so one comparison covers both ends of the
// range.
bool isKnown(KOV_AT_SEM_MUTEX which) { return std::size_t(which) < std::size(kRoles); }
bool isKnown(KOV_AT_SEM_EVENT which) { return which == KOV_AT_EVENT_PROCESS; }
bool isKnown(KOVDataBase database) { return std::size_t(database) < std::size(kCounterErrors); }

KOVOSMutexSem& mutexOf(KOVAtOSSemElement& element, KOV_AT_SEM_MUTEX which) {
  return element.mutexes[kRoles[which].letter - kFirstLetter];
}

// `attach` creates or opens one semaphore.
template <typename Attach>
void attachAll(KOVAtOSSemElement& element, KOVSharedKey key, Error failure, Attach attach) {
  // Hands out the same key each time with its letter changed, so a name must be used before the
  // next one is asked for.
  const auto named = [&key](char letter) -> const KOVSharedKey& {
    key.set_letter(letter);
    return key;
  };
  char letter = kFirstLetter;
  for (auto& mutex : element.mutexes) checkAnswer(attach(mutex, named(letter++)), failure);
  checkAnswer(attach(element.event, named(kEventLetter)), failure);
  // The counters start again at 'A'. They are only opened, even when the other semaphores are
  // being created.
  letter = kFirstLetter;
  for (auto& counter : element.counters) checkAnswer(counter.open(named(letter++)), failure);
}

}  // namespace

int KOVInUseCounter::decrement() { return uses_.decrement() == os::kDone ? 0 : -1; }

int KOVInUseCounter::waitUntilZero(std::uint32_t polls) const {
  // The limit is one period more than the polls: 10'000 polls give 30'003 seconds, and 0 still
  // gives 3. Widening first keeps the largest 32-bit count from wrapping to 0.
  const auto limit = kPollPeriod * (std::int64_t{polls} + 1);
  return os::waitUntil(limit, [this] { return uses_.isZero(); }) ? os::kDone : os::kTimedOut;
}

void KOVAtOSSemElement::init() {
  for (auto& counter : counters) counter.close();
  for (auto& mutex : mutexes) mutex.init();
  event.init();
}

bool KOVAtOSSemElement::isIdle() const {
  // Looks only at locks taken through this handle, so a mutex held elsewhere does not count.
  return std::ranges::none_of(mutexes, &KOVOSMutexSem::isHeldThroughThisHandle) &&
         std::ranges::none_of(counters, &KOVInUseCounter::countsReaders);
}

void KOVAtElementSemHandler::create(const KOVSharedKey& key) {
  // A failure halfway through resets the whole element, including what was already attached.
  const ScopeFailure undo([this] { element_->init(); });
  attachAll(*element_, key, Error::SemaphoreCreate,
            [](auto& semaphore, const KOVSharedKey& name) { return semaphore.create(name); });
}

void KOVAtElementSemHandler::open(const KOVSharedKey& key) {
  attachAll(*element_, key, Error::SemaphoreOpen,
            [](auto& semaphore, const KOVSharedKey& name) { return semaphore.open(name); });
}

void KOVAtElementSemHandler::close() {
  for (auto& counter : element_->counters) counter.close();
  int answer = os::kDone;
  // Each mutex is closed whatever the earlier answers were, and a failure is carried along to the
  // check at the end.
  for (auto& mutex : element_->mutexes) answer = firstFailure({mutex.close(), answer});
  checkAnswer(firstFailure({element_->event.close(), answer}), Error::SemaphoreClose);
}

void KOVAtElementSemHandler::lock(KOV_AT_SEM_MUTEX which) {
  if (!isKnown(which)) return;
  const MutexRole& role = kRoles[which];
  const int answer = mutexOf(*element_, which).request(role.wait);
  // A role that does not wait and one with a time limit have their answers judged by different
  // checks.
  role.wait == os::kNoWait ? checkAnswer(answer, role.failure) : checkWait(answer, role.failure);
}

bool KOVAtElementSemHandler::tryLock(KOV_AT_SEM_MUTEX which, std::int32_t milliseconds,
                                     std::optional<Error> failure) {
  if (!isKnown(which)) return false;
  const int answer = mutexOf(*element_, which).request(milliseconds);
  // Running out of time is a normal result here and gives false; other failures still raise.
  checkAnswer(answer, os::kTimedOut, failure.value_or(kRoles[which].failure));
  return answer == os::kDone;
}

void KOVAtElementSemHandler::unlock(KOV_AT_SEM_MUTEX which, std::optional<Error> failure) {
  if (!isKnown(which)) return;
  checkAnswer(mutexOf(*element_, which).release(), failure.value_or(kRoles[which].failure));
}

bool KOVAtElementSemHandler::isRunning(KOV_AT_SEM_MUTEX which) {
  // The process mutex is reported as not running without being queried.
  if (!isKnown(which) || which == KOV_AT_MUTEX_PROCESS) return false;
  int state = 0;
  checkAnswer(mutex(which).query(state), os::kHeld, kRoles[which].failure);
  return state != 0;
}

const KOVOSMutexSem& KOVAtElementSemHandler::mutex(KOV_AT_SEM_MUTEX which) const {
  return mutexOf(*element_, which);
}

void KOVAtElementSemHandler::reset2Proc(KOV_AT_SEM_EVENT which) {
  if (!isKnown(which)) return;
  // Keeps a second handshake from using the same event. On success the mutex stays locked when
  // this returns, and wait2Proc() releases it, so the two calls belong together.
  lock(KOV_AT_MUTEX_PROCESS);
  // If the reset fails, the caller never gets to wait2Proc(), so the mutex is released here.
  const ScopeFailure undo([this] { unlock(KOV_AT_MUTEX_PROCESS); });
  checkAnswer(element_->event.reset(), os::kAlreadyReset, Error::ProcessHandshake);
}

void KOVAtElementSemHandler::wait2Proc(KOV_AT_SEM_EVENT which) {
  if (!isKnown(which)) return;
  const int answer = element_->event.wait(kHandshakeWait);
  // Released before the answer is checked, or a timeout would leave the mutex locked.
  unlock(KOV_AT_MUTEX_PROCESS);
  checkWait(answer, Error::ProcessHandshake);
}

void KOVAtElementSemHandler::post2proc(KOV_AT_SEM_EVENT which) {
  if (!isKnown(which)) return;
  // Takes no lock, since the waiting side holds the process mutex. An event that is already posted
  // is fine.
  checkAnswer(element_->event.post(), os::kAlreadyPosted, Error::ProcessHandshake);
}

void KOVAtElementSemHandler::increase(KOVDataBase database) {
  if (!isKnown(database)) return;
  // To be paired with decrease() for the same database, or waitForDB() runs to its time limit.
  checkAnswer(element_->counters[database].increment(), kCounterErrors[database]);
}

void KOVAtElementSemHandler::decrease(KOVDataBase database) {
  if (!isKnown(database)) return;
  checkAnswer(element_->counters[database].decrement(), kCounterErrors[database]);
}

void KOVAtElementSemHandler::waitForDB(KOVDataBase database) {
  if (!isKnown(database)) return;
  // May block for 30'003 seconds, a little over eight hours.
  checkWait(element_->counters[database].waitUntilZero(kPollsForReaders), kCounterErrors[database]);
}

// Destructors are noexcept by default, and an exception from close() would end the program without
// this noexcept(false).
KOVAtOSSemList::~KOVAtOSSemList() noexcept(false) {
  for (KOVAtOSSemElement* element : elements_) {
    watch_.run([element] { KOVAtElementSemHandler(*element).close(); });
  }
}

}  // namespace orn
