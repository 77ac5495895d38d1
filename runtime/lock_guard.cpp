// The guard that holds a lock for a scope.
#include "code/headers/runtime/lock_guard.h"

#include "platform/services/errors.h"

namespace orn {

KOVLockGuard::KOVLockGuard(KOVLockable& target, LockFailure onFailure) : target_(target) {
  try {
    lock();
  } catch (const KOVException&) {
    if (onFailure == kPropagate) throw;
  }
}

KOVLockGuard::~KOVLockGuard() noexcept(false) {
  for (; holds_ > 0; --holds_) watch_.run([this] { target_.unlock(); });
}

void KOVLockGuard::lock() {
  target_.lock();
  ++holds_;
}

void KOVLockGuard::unlock() {
  target_.unlock();
  --holds_;
}

}  // namespace orn
