// Named mutexes, events and use counts. All those of one key text live in one shared file, which a
// process maps once.
#include "platform/os/semaphores.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>

#include <climits>
#include <memory>
#include <unordered_map>

#include "platform/os/clock.h"
#include "platform/os/never_destroyed.h"
#include "platform/os/process.h"
#include "platform/os/shared_file.h"

namespace orn {
namespace os {
namespace {

using namespace std::chrono;

// Letters run from 0 to 127, and attach refuses higher ones. Each kind has this many object
// numbers, and SharedSemaphores this many slots for events and for mutexes.
constexpr unsigned kLetters = 128;

// A waiter looks again this often, in case the process that was to wake it was killed first.
constexpr nanoseconds kLongestSleep = 250ms;
constexpr nanoseconds kLongestStayInLine = 8s;

// 2.5 s becomes {2, 500000000}: the whole seconds, then the rest in nanoseconds.
timespec asTimespec(nanoseconds time) { return {time / 1s, (time % 1s).count()}; }

// The alignment keeps two mutexes from sharing a cache line of 64 bytes.
struct alignas(64) SharedMutex {
  // Leaves `depth` and `abandoned` alone, since acquire sets both whenever the mutex gets a new
  // owner.
  bool prepare() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    // Without this, a holder that died would leave the mutex locked for good. With it, the next to
    // lock gets EOWNERDEAD.
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    const bool prepared = pthread_mutex_init(&mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return prepared;
  }

  // The lock word of a robust mutex holds its owner's thread id, which the kernel clears when that
  // thread dies.
  int owner() const {
    return __atomic_load_n(&mutex.__data.__lock, __ATOMIC_ACQUIRE) & FUTEX_TID_MASK;
  }

  // For a thread that does not hold the mutex yet; nested requests never come here. Only a busy
  // mutex leads to await, so kNoWait answers kTimedOut straight from the first try.
  int acquire(std::int32_t milliseconds) {
    int result = pthread_mutex_trylock(&mutex);
    if (result == EBUSY && milliseconds != kNoWait) result = await(milliseconds);
    if (result == EBUSY || result == ETIMEDOUT) return kTimedOut;
    if (result != 0 && result != EOWNERDEAD) return kAccessDenied;
    abandoned = result == EOWNERDEAD;
    // EOWNERDEAD means that we hold the lock now. Unlocking it without this call would make the
    // mutex unusable for everybody.
    if (abandoned) pthread_mutex_consistent(&mutex);
    // A dead owner may have left its count behind; request then raises it to 1.
    depth = 0;
    return kDone;
  }

  int await(std::int32_t milliseconds) {
    const Deadline deadline{Milliseconds(milliseconds)};
    nanoseconds sleep = kLongestSleep;
    int result;
    do {
      // pthread_mutex_timedlock wants a point in time on the system clock, not a duration, so it
      // is worked out anew for each round. The rounds last 250 ms, 500 ms, 1 s and so on up to 8
      // s.
      const timespec until =
          asTimespec(system_clock::now().time_since_epoch() + deadline.remaining(sleep));
      result = pthread_mutex_timedlock(&mutex, &until);
      // Each look costs us our place in the line, so the longer we wait, the longer we keep it.
      sleep = std::min(2 * sleep, kLongestStayInLine);
    } while (result == ETIMEDOUT && !deadline.expired());
    return result;
  }

  // Of the default type, which does not nest: the owner must not lock it again, but raise `depth`.
  pthread_mutex_t mutex;
  int depth;  // this and the next belong to the owner
  bool abandoned;
};

// Counts every post and every reset, so it is odd while the event is posted, and a waiter also
// notices a post that was reset before it woke.
struct SharedEvent {
  static bool isPosted(std::uint32_t changes) { return changes % 2 == 1; }

  // Answers false, and counts nothing, when the event is in that state already. A failed exchange
  // reloads `seen`, so of two threads that post at once only one gets true. Posting at 4 makes 5,
  // resetting makes 6; the wrap from 4294967295 to 0 also goes from odd to even.
  bool change(bool toPosted) {
    std::uint32_t seen = changes;
    do {
      if (isPosted(seen) == toPosted) return false;
    } while (!changes.compare_exchange_weak(seen, seen + 1));
    return true;
  }

  // Also the word on which waiters sleep, and a futex must have 32 bits.
  std::atomic<std::uint32_t> changes;
};

// The layout of the shared file's memory, so all processes that map it must agree on it. Use
// counts have no slot here; they are kept through the SharedFile alone.
struct SharedSemaphores {
  SharedEvent events[kLetters];
  SharedMutex mutexes[kLetters];
};

}  // namespace

// This process's view of the semaphores of one key text.
class SemaphoreGroup {
 public:
  using Kind = SemaphoreHandle::Kind;
  using Attach = SemaphoreHandle::Attach;

  static int attach(const KOVSharedKey& key, Kind kind, Attach how, SemaphoreHandle& handle) {
    const unsigned letter = static_cast<unsigned char>(key.letter());
    if (letter >= kLetters) return kAccessDenied;
    // Kind 1 with the letter 'A' (65) gives 1 * 128 + 65 = 193, and 193 % 128 leads back to slot
    // 65.
    const unsigned object = static_cast<unsigned>(kind) * kLetters + letter;

    const auto lock = SharedFile::processLock();
    // Handles keep pointers to the group, and the group one to its key. Both stay valid when the
    // map grows, since an unordered_map does not move its elements.
    auto& [text, group] = *groups().try_emplace(key.text()).first;
    group.text_ = &text;
    // Only the first handle maps the file. The count goes up before anything can fail, so that
    // leave can undo it on every failure.
    int answer = group.handles_++ == 0 ? group.map(how != Attach::Open) : kDone;
    if (answer == kDone) answer = group.hold(object, kind, how);
    if (answer == kDone) {
      handle.group_ = &group;
      handle.object_ = object;
    } else {
      group.leave();
    }
    return answer;
  }

  void detach(unsigned object) {
    const auto lock = SharedFile::processLock();
    // Must come before leave, which may destroy this group and its file.
    file.releaseObject(object);
    leave();
  }

  SharedMutex& mutex(unsigned object) const { return shared().mutexes[object % kLetters]; }
  SharedEvent& event(unsigned object) const { return shared().events[object % kLetters]; }

  SharedFile file;

 private:
  using Groups = std::unordered_map<std::string, SemaphoreGroup>;
  // Handles in static objects may still detach while the process exits, so the map must outlive
  // them.
  static Groups& groups() { return neverDestroyed<Groups>(); }

  SharedSemaphores& shared() const {
    return *reinterpret_cast<SharedSemaphores*>(file.memory().data());
  }

  int map(bool mayCreate) {
    if (const int answer = file.open(*text_, "semaphores ", mayCreate)) return answer;
    return file.commit(0, sizeof(SharedSemaphores)) && file.map() ? kDone : kAccessDenied;
  }

  int hold(unsigned object, Kind kind, Attach how) {
    if (kind == Kind::UseCount) return kDone;
    if (how == Attach::Open) return file.openObject(object);
    return file.createObject(object, [&] {
      if (kind == Kind::Mutex) return mutex(object).prepare();
      event(object).changes = 0;
      return true;
    });
  }

  void leave() {
    // For the last handle this destroys the group itself, so nothing may touch a member
    // afterwards.
    if (--handles_ == 0) groups().erase(groups().find(*text_));
  }

  const std::string* text_ = nullptr;
  unsigned handles_ = 0;
};

int SemaphoreHandle::attach(const KOVSharedKey& key, Kind kind, Attach how) {
  return SemaphoreGroup::attach(key, kind, how, *this);
}

void SemaphoreHandle::detach() {
  // The pointer is cleared first, so a second detach, or one of a handle never attached, does
  // nothing.
  if (group_) std::exchange(group_, nullptr)->detach(object_);
}

int UseCount::open(const KOVSharedKey& key) {
  close();
  return attach(key, Kind::UseCount, Attach::OpenOrCreate);
}

int UseCount::increment() {
  if (!isOpen()) return kNotOpen;
  const auto lock = SharedFile::processLock();
  if (!group_->file.addUse(object_)) return kAccessDenied;
  // Counted only once the file has the use, so close drops exactly those that this handle added.
  ++uses_;
  return kDone;
}

int UseCount::decrement() {
  const auto lock = SharedFile::processLock();
  if (uses_ == 0) return kNotOwner;
  --uses_;
  group_->file.dropUse(object_);
  return kDone;
}

bool UseCount::isZero() const {
  const auto lock = SharedFile::processLock();
  return !isOpen() || !group_->file.isUsed(object_);
}

int UseCount::close() {
  while (uses_ > 0) decrement();
  detach();
  return kDone;
}

}  // namespace os

int KOVOSMutexSem::create(const KOVSharedKey& key) {
  close();
  return attach(key, Kind::Mutex, Attach::Create);
}

int KOVOSMutexSem::open(const KOVSharedKey& key) {
  close();
  return attach(key, Kind::Mutex, Attach::Open);
}

int KOVOSMutexSem::request(std::int32_t milliseconds) {
  if (!isOpen()) return os::kNotOpen;
  os::SharedMutex& shared = group_->mutex(object_);
  if (!isHeldByThisThread()) {
    // With another thread's hold this waits; with our own it would wait for ourselves, hence the
    // check before it.
    if (const int answer = shared.acquire(milliseconds)) return answer;
    // Nobody held the mutex when we got it, so a count still here is stale, say from a thread that
    // ended without releasing.
    holds_ = 0;
  }
  ++shared.depth;
  ++holds_;
  return os::kDone;
}

int KOVOSMutexSem::release() {
  if (!isOpen()) return os::kNotOpen;
  if (!isHeldByThisThread()) return os::kNotOwner;
  os::SharedMutex& shared = group_->mutex(object_);
  // The hold may have been made through another handle of the same mutex, and then this one has
  // none to take off. `depth` counts the thread's holds through all handles: one each through two
  // handles makes 2, and the second release unlocks.
  if (holds_ > 0) --holds_;
  if (--shared.depth == 0) pthread_mutex_unlock(&shared.mutex);
  return os::kDone;
}

int KOVOSMutexSem::query(int& state) const {
  state = isOpen() && group_->mutex(object_).owner() != 0 ? 1 : 0;
  if (!isOpen()) return os::kNotOpen;
  return state != 0 ? os::kHeld : os::kDone;
}

bool KOVOSMutexSem::wasAbandoned() const {
  return isHeldByThisThread() && group_->mutex(object_).abandoned;
}

bool KOVOSMutexSem::isHeldByThisThread() const {
  // Needs no lock: only this thread can put its id there or take it away, so the answer cannot
  // change meanwhile.
  return isOpen() && group_->mutex(object_).owner() == osCurrentThreadId();
}

int KOVOSMutexSem::close() {
  if (!isOpen()) return os::kDone;
  while (holds_ > 0 && isHeldByThisThread()) release();
  // A mutex must stay mapped while another of our threads holds it: its hold keeps the handle.
  const int owner = holds_.exchange(0) > 0 ? group_->mutex(object_).owner() : 0;
  // Signal 0 sends nothing and only tells whether the owner is a thread of this process. If so,
  // forgetting the group makes detach do nothing, and the group's handle count never returns to
  // zero.
  if (owner != 0 && syscall(SYS_tgkill, osCurrentProcessId(), owner, 0) == 0) group_ = nullptr;
  detach();
  return os::kDone;
}

int KOVOSEventSem::create(const KOVSharedKey& key) {
  close();
  return attach(key, Kind::Event, Attach::Create);
}

int KOVOSEventSem::open(const KOVSharedKey& key) {
  close();
  return attach(key, Kind::Event, Attach::Open);
}

int KOVOSEventSem::post() {
  if (!isOpen()) return os::kNotOpen;
  os::SharedEvent& shared = group_->event(object_);
  if (!shared.change(true)) return os::kAlreadyPosted;
  // Comes after the change, so that whoever wakes sees it. The wake is not a private one, since
  // waiters may be in other processes.
  syscall(SYS_futex, &shared.changes, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
  return os::kDone;
}

int KOVOSEventSem::reset() {
  if (!isOpen()) return os::kNotOpen;
  return group_->event(object_).change(false) ? os::kDone : os::kAlreadyReset;
}

int KOVOSEventSem::wait(std::int32_t milliseconds) {
  if (!isOpen()) return os::kNotOpen;
  os::SharedEvent& shared = group_->event(object_);
  const std::uint32_t seen = shared.changes;
  if (os::SharedEvent::isPosted(seen)) return os::kDone;
  const os::Deadline deadline{os::Milliseconds(milliseconds)};
  // Any change from an even count includes a post. With 4 seen, a post and a reset make 6, and the
  // wait still succeeds.
  while (shared.changes == seen) {
    if (deadline.expired()) return os::kTimedOut;
    const timespec sleep = os::asTimespec(deadline.remaining(os::kLongestSleep));
    // The kernel sleeps only if the count still equals `seen`, so a post just before this call is
    // not missed. The result does not matter, as the loop looks for itself. Unlike the mutex's,
    // this timeout is a duration.
    syscall(SYS_futex, &shared.changes, FUTEX_WAIT, seen, &sleep, nullptr, 0);
  }
  return os::kDone;
}

int KOVOSEventSem::query(int& state) const {
  state = isOpen() && os::SharedEvent::isPosted(group_->event(object_).changes) ? 1 : 0;
  return isOpen() ? os::kDone : os::kNotOpen;
}

int KOVOSEventSem::close() {
  detach();
  return os::kDone;
}

}  // namespace orn
