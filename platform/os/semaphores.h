// Named mutexes, events and use counts. Every operation answers with a code of shared_key.h.
//
// Opening an object that this process already has open costs no system call. The threads of a
// process may share a handle, but not while it is being opened or closed.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/os/shared_key.h"

namespace orn {
namespace os {

class SemaphoreGroup;

// What the three kinds of handle have in common.
class SemaphoreHandle {
 public:
  SemaphoreHandle(const SemaphoreHandle&) = delete;
  SemaphoreHandle& operator=(const SemaphoreHandle&) = delete;

  bool isOpen() const { return group_ != nullptr; }
  // Within a process, equal for handles on one object; 0 when not open.
  std::uintptr_t id() const { return group_ ? std::uintptr_t(group_) << 16 | object_ : 0; }

 protected:
  enum class Kind { Mutex, Event, UseCount };
  enum class Attach { Create, Open, OpenOrCreate };

  SemaphoreHandle() = default;
  ~SemaphoreHandle() { detach(); }

  int attach(const KOVSharedKey& key, Kind kind, Attach how);
  void detach();

  SemaphoreGroup* group_ = nullptr;
  unsigned object_ = 0;

  friend class SemaphoreGroup;
};

}  // namespace os

// A recursive mutex, owned by a thread and given up when that thread or its process ends.
class KOVOSMutexSem : public os::SemaphoreHandle {
 public:
  KOVOSMutexSem() = default;
  ~KOVOSMutexSem() { close(); }

  // A handle that is open is closed first.
  int create(const KOVSharedKey& key);
  int open(const KOVSharedKey& key);

  // Waits up to that long (kNoWait, kNoLimit); kTimedOut when it stays held by another thread.
  int request(std::int32_t milliseconds);
  int release();
  // Looks without taking: kHeld and state 1 when any thread holds it, else kDone and state 0.
  int query(int& state) const;

  // For the holder: whether the owner before it died holding the mutex, so that what the mutex
  // guards may be half changed.
  bool wasAbandoned() const;
  bool isHeldByThisThread() const;
  bool isHeldThroughThisHandle() const { return holds_ > 0; }

  // Gives up the holds that the calling thread took through this handle. A closed handle is fine.
  int close();
  int remove() { return close(); }  // an object goes with its last handle
  void init() { close(); }

 private:
  std::atomic<int> holds_ = 0;
};

// An event that stays posted until it is reset. It is created reset.
class KOVOSEventSem : public os::SemaphoreHandle {
 public:
  int create(const KOVSharedKey& key);
  int open(const KOVSharedKey& key);

  int post();   // kAlreadyPosted
  int reset();  // kAlreadyReset
  int wait(std::int32_t milliseconds);
  int query(int& state) const;  // state 1 when posted

  int close();
  void init() { close(); }
};

namespace os {

// Counts the uses of something across processes. The uses counted through a handle end when the
// handle is closed or its process dies.
class UseCount : public SemaphoreHandle {
 public:
  UseCount() = default;
  ~UseCount() { close(); }

  int open(const KOVSharedKey& key);  // needs no creating
  int increment();
  int decrement();  // kNotOwner when no use is counted through this handle
  bool isZero() const;
  bool countsThroughThisHandle() const { return uses_ > 0; }
  int close();

 private:
  std::atomic<int> uses_ = 0;
};

}  // namespace os
}  // namespace orn
