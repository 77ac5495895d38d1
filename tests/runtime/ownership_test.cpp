/*
 * Checks two kinds of owner: a lock guard that counts its holds and gives them back at the end of
 * its scope, and a link whose target is deleted with the last link to it.
 */
#include "code/headers/runtime/lock_guard.h"
#include "code/template/ref_count_link.h"
#include "tests/support/basics.h"

namespace orn::test {
namespace {

struct FakeLock final : KOVLockable {
  // A failing call raises before it changes holds, so the count shows only what succeeded.
  void lock() override { failing ? raise(Error::TimedOut) : void(++holds); }
  void unlock() override { failing ? raise(Error::MasterMutex) : void(--holds); }
  int count() const override { return holds; }

  int holds = 0;
  bool failing = false;
};

TEST(LockGuard, ReleasesExactlyWhatItHolds) {
  FakeLock lock;
  {
    KOVLockGuard guard(lock, kPropagate);
    guard.lock();
    guard.lock();
    guard.unlock();
    // The guard holds 1 + 2 - 1 = 2. Its copy starts with none and so releases none.
    EXPECT_EQ(KOVLockGuard(guard).count(), 0);
    EXPECT_EQ(lock.holds, 2);
  }
  EXPECT_EQ(lock.holds, 0);

  lock.failing = true;
  EXPECT_RAISES(KOVLockGuard(lock, kPropagate), Error::TimedOut);
  EXPECT_EQ(KOVLockGuard(lock, kIgnore).count(), 0);
}

TEST(LockGuard, AFailingReleaseNeverHidesAnEarlierError) {
  const auto leaveScope = [](bool withError) {
    FakeLock lock;
    // Destroyed before lock. While an earlier error is in flight, a second one leaving the
    // destructor would end the program, so the release error comes out on the normal path only.
    const KOVLockGuard guard(lock, kPropagate);
    lock.failing = true;
    if (withError) raise(Error::FileWrite);
  };
  EXPECT_RAISES(leaveScope(false), Error::MasterMutex);
  EXPECT_RAISES(leaveScope(true), Error::FileWrite);
}

TEST(RefCountLink, TheLastLinkDeletesTheTarget) {
  struct Target : RefCounted {
    std::shared_ptr<int> life = std::make_shared<int>();
  };
  KOVRefCountLink<Target> first(std::make_unique<Target>());
  const std::weak_ptr<int> life = first->life;
  // A link made from the plain pointer joins the same count as first.
  KOVRefCountLink<Target> second(first.get());
  second = first;
  first = {};
  EXPECT_EQ(second->useCount(), 1);
  EXPECT_FALSE(life.expired());
  // first is empty by now, so this gives up the last link.
  second = first;
  EXPECT_TRUE(life.expired());
}

}  // namespace
}  // namespace orn::test
