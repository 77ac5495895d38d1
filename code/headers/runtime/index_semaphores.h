// The semaphores of one index: nine mutexes, the handshake event, and the counts of its readers.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/os/semaphores.h"
#include "platform/services/errors.h"
#include "platform/services/scope_guard.h"

namespace orn {

enum KOV_AT_SEM_MUTEX : int {
  KOV_AT_MUTEX_FUNCTION = 0,  // update, reorganisation, clean-up and clear; no wait
  KOV_AT_MUTEX_PROCESS = 1,   // the start handshake; a minute; the same mutex as the queue's
  KOV_AT_MUTEX_AUTO = 2,      // no wait
  KOV_AT_MUTEX_PERIODIC = 3,  // no wait
  KOV_AT_MUTEX_MESSAGES = 4,  // the document error table; ten minutes
  KOV_AT_MUTEX_SPARE = 5,     // ten minutes
  KOV_AT_MUTEX_QUEUE = 6,     // ten minutes
  KOV_AT_MUTEX_ELEMENT = 7,   // the admin record; ten minutes
  KOV_AT_MUTEX_RESOURCE = 8,  // held while generations are switched; no wait
};

enum KOV_AT_SEM_EVENT : int { KOV_AT_EVENT_PROCESS = 0 };

enum KOVDataBase : int {
  KOV_DB_PRIMARY1 = 0,
  KOV_DB_PRIMARY2 = 1,
  KOV_DB_SECONDARY1 = 2,
  KOV_DB_SECONDARY2 = 3,
};

// The readers of one database, in all processes. A reader is counted down through the counter it
// was counted up through; what is still counted there ends when the set is closed or the process
// dies.
class KOVInUseCounter {
 public:
  int open(const KOVSharedKey& key) { return uses_.open(key); }
  void close() { uses_.close(); }

  int increment() { return uses_.increment(); }
  int decrement();  // -1 when nothing is counted
  bool countsReaders() const { return uses_.countsThroughThisHandle(); }
  // 0 as soon as nobody reads; 258 after `polls` + 1 times three seconds.
  int waitUntilZero(std::uint32_t polls) const;

 private:
  os::UseCount uses_;
};

// One process's handles on the set. It has no place in shared memory.
struct KOVAtOSSemElement {
  void init();  // none is open afterwards
  // No mutex is held and no reader counted through these handles.
  bool isIdle() const;

  KOVOSEventSem event;
  std::array<KOVOSMutexSem, 9> mutexes;     // 'A' to 'I'
  std::array<KOVInUseCounter, 4> counters;  // by KOVDataBase
};

// A time-out raises 1061. Any other failure, and a busy mutex that is not waited for, raises the
// code of the semaphore with its answer as insert. A value outside an enumeration does nothing.
class KOVAtElementSemHandler {
 public:
  explicit KOVAtElementSemHandler(KOVAtOSSemElement& element) : element_(&element) {}

  // The set is named by the key's text. They raise 1050, 1068 and 1060.
  void create(const KOVSharedKey& key);
  void open(const KOVSharedKey& key);
  void close();
  void remove() {}  // the objects go with their last handle

  void lock(KOV_AT_SEM_MUTEX which);
  // With a wait of the caller's choosing; false when the mutex stayed busy. A caller that lends
  // the mutex a purpose of its own may have its failures raise that purpose's code.
  bool tryLock(KOV_AT_SEM_MUTEX which, std::int32_t milliseconds,
               std::optional<Error> failure = std::nullopt);
  void unlock(KOV_AT_SEM_MUTEX which, std::optional<Error> failure = std::nullopt);
  // Whether any thread holds it, the caller included. Always false for KOV_AT_MUTEX_PROCESS.
  bool isRunning(KOV_AT_SEM_MUTEX which);
  // For `wasAbandoned` and `isHeldByThisThread`; `which` must be one of the enumeration.
  const KOVOSMutexSem& mutex(KOV_AT_SEM_MUTEX which) const;

  // The starter of a background program calls `reset2Proc`, which takes KOV_AT_MUTEX_PROCESS, and
  // `wait2Proc`, which waits a minute at most and always releases it. The program posts.
  void reset2Proc(KOV_AT_SEM_EVENT which);
  void wait2Proc(KOV_AT_SEM_EVENT which);
  void post2proc(KOV_AT_SEM_EVENT which);

  void increase(KOVDataBase database);
  void decrease(KOVDataBase database);
  // Returns within milliseconds of the last reader's end; gives up after more than eight hours.
  void waitForDB(KOVDataBase database);

 private:
  KOVAtOSSemElement* element_;
};

// Sets that are closed together. The list does not own the elements.
class KOVAtOSSemList {
 public:
  KOVAtOSSemList() = default;
  KOVAtOSSemList(const KOVAtOSSemList&) = delete;
  KOVAtOSSemList& operator=(const KOVAtOSSemList&) = delete;
  ~KOVAtOSSemList() noexcept(false);

  void add(KOVAtOSSemElement& element) { elements_.push_back(&element); }
  std::size_t numberOfElements() const { return elements_.size(); }

 private:
  std::vector<KOVAtOSSemElement*> elements_;
  UnwindWatch watch_;
};

}  // namespace orn
