// Anything that can be locked, and the guard that holds it for a scope.
#pragma once

#include "platform/services/scope_guard.h"

namespace orn {

class KOVLockable {
 public:
  virtual void lock() = 0;  // takes the lock or raises
  virtual void unlock() = 0;
  virtual int count() const = 0;  // the number of holds

 protected:
  // Nothing is owned through this interface, and a guard's destructor may raise.
  ~KOVLockable() = default;
};

// What a guard's constructor does when the lock cannot be taken.
enum LockFailure { kIgnore = 0, kPropagate = 1 };

class KOVLockGuard final : public KOVLockable {
 public:
  KOVLockGuard(KOVLockable& target, LockFailure onFailure);
  KOVLockGuard(const KOVLockGuard& other) : target_(other.target_) {}  // holds nothing
  KOVLockGuard& operator=(const KOVLockGuard&) = delete;
  // Releases every hold. A failure is passed on unless another exception is on its way.
  ~KOVLockGuard() noexcept(false);

  void lock() override;
  void unlock() override;
  int count() const override { return holds_; }

 private:
  int holds_ = 0;
  KOVLockable& target_;
  UnwindWatch watch_;
};

}  // namespace orn
