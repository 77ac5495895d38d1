/*
 * Runs two sets of semaphores through their mutexes, events, reader counters and time limits, with
 * a child process as the other party. The child acts on the set and then hangs, so what it holds
 * stays held until it is killed, and the parent checks which calls fail meanwhile and with what
 * code. ORN_TIME_SCALE is set to a small factor around the waits that have to run out.
 */
#include <future>

#include "code/headers/admin/settings.h"
#include "code/headers/runtime/base_semaphores.h"
#include "code/headers/runtime/index_semaphores.h"
#include "tests/support/basics.h"
#include "tests/support/child_process.h"

namespace orn::test {
namespace {

using namespace std::chrono_literals;

// Each instance has its own element, so several of them in one process act as separate users of a
// set.
struct IndexSet : KOVAtElementSemHandler {
  IndexSet() : KOVAtElementSemHandler(element) {}
  KOVAtOSSemElement element;
};

class IndexSemaphores : public testing::Test {
 protected:
  // A process that opens the set, does something with it, and then stays.
  ChildProcess holder(const std::function<void(IndexSet&)>& action) {
    // The capture copies action, since the caller's function object may be a temporary.
    return ChildProcess([=, this](Peer& parent) {
      IndexSet own;
      own.open(key);
      action(own);
      parent.notifyAndHang();
    });
  }

  TempDirectory directory;
  const KOVSharedKey key{directory / "1"};
  IndexSet set;
};

TEST_F(IndexSemaphores, EachBusyMutexAnswersWithItsCode) {
  const ScopedVariable quick("ORN_TIME_SCALE", "0.00001");
  const std::pair<KOV_AT_SEM_MUTEX, int> cases[] = {
      {KOV_AT_MUTEX_FUNCTION, 1052}, {KOV_AT_MUTEX_AUTO, 1052},     {KOV_AT_MUTEX_PERIODIC, 1052},
      {KOV_AT_MUTEX_RESOURCE, 1052}, {KOV_AT_MUTEX_MESSAGES, 1061}, {KOV_AT_MUTEX_SPARE, 1061},
      {KOV_AT_MUTEX_QUEUE, 1061},    {KOV_AT_MUTEX_ELEMENT, 1061},
  };
  set.create(key);
  for (const auto& [mutex, code] : cases) {
    ChildProcess other = holder([which = mutex](IndexSet& own) { own.lock(which); });
    ASSERT_TRUE(other.await());
    // Exactly the mutex held by the child is reported as busy.
    for (const auto& each : cases) EXPECT_EQ(set.isRunning(each.first), each.first == mutex);
    EXPECT_RAISES(set.lock(mutex), code) << mutex;
    // reset2Proc() needs the queue mutex and so fails while the child holds that one. Otherwise it
    // leaves the process mutex locked, which has to be released for the next round.
    EXPECT_RAISES(set.reset2Proc(KOV_AT_EVENT_PROCESS);
                  set.unlock(KOV_AT_MUTEX_PROCESS), mutex == KOV_AT_MUTEX_QUEUE ? 1061 : 0);
    other.kill();
    EXPECT_FALSE(set.isRunning(mutex));
    // A mutex whose holder was killed can be taken again.
    set.lock(mutex);
    set.unlock(mutex);
  }
  EXPECT_RAISES(set.unlock(KOV_AT_MUTEX_ELEMENT), Error::ElementMutex);
  // The key is still in use by set. Once its creator has closed it, the set is gone and can no
  // longer be opened.
  EXPECT_RAISES(IndexSet().create(key), Error::SemaphoreCreate);
  set.close();
  EXPECT_RAISES(set.open(key), Error::SemaphoreOpen);
}

TEST_F(IndexSemaphores, TheHandshakeEndsWithThePostOrItsLimit) {
  set.create(key);
  // Comes before the child starts, as a later reset could clear the child's post.
  set.reset2Proc(KOV_AT_EVENT_PROCESS);
  ChildProcess started = holder([](IndexSet& own) { own.post2proc(KOV_AT_EVENT_PROCESS); });
  set.wait2Proc(KOV_AT_EVENT_PROCESS);
  set.post2proc(KOV_AT_EVENT_PROCESS);

  const ScopedVariable quick("ORN_TIME_SCALE", "0.0001");
  // Clears the post just made, or the wait would return at once instead of reaching its limit.
  set.reset2Proc(KOV_AT_EVENT_PROCESS);
  EXPECT_RAISES(set.wait2Proc(KOV_AT_EVENT_PROCESS), Error::TimedOut);
  EXPECT_FALSE(set.isRunning(KOV_AT_MUTEX_QUEUE));
}

TEST_F(IndexSemaphores, AWriterWaitsForLiveReadersOnly) {
  set.create(key);
  ChildProcess reader = holder([](IndexSet& own) { own.increase(KOV_DB_SECONDARY2); });
  ASSERT_TRUE(reader.await());
  // The counters are separate: a reader of one database does not hold up a writer of the other.
  set.waitForDB(KOV_DB_SECONDARY1);
  // The count belongs to the child, so this process has nothing to give back.
  EXPECT_RAISES(set.decrease(KOV_DB_SECONDARY2), Error::Secondary2Counter);
  {
    const ScopedVariable quick("ORN_TIME_SCALE", "0.000001");
    EXPECT_RAISES(set.waitForDB(KOV_DB_SECONDARY2), Error::TimedOut);
  }

  IndexSet localReader;
  localReader.open(key);
  localReader.increase(KOV_DB_SECONDARY2);
  auto writer = std::async([&] { set.waitForDB(KOV_DB_SECONDARY2); });
  reader.kill();
  // The killed reader no longer counts, but localReader does; its decrease lets the writer
  // through.
  EXPECT_EQ(writer.wait_for(20ms), std::future_status::timeout);
  localReader.decrease(KOV_DB_SECONDARY2);
  writer.get();
}

TEST(BaseSemaphores, CarryAMailboxExchangeAndTimeOut) {
  TempDirectory directory;
  writeFile(directory / kSettingsFileName, "[Instance]\nORNWORKSRV=/w\nORNNLPSSRV=/n");
  KOVSettings settings(directory.location(), true);
  settings.init();
  const KOVSharedKey key(directory / "base");
  KOVBaseOSSemElement element;
  KOVBaseSemHandler set(settings);
  set.set_semElement(element);
  EXPECT_RAISES(set.open(key), Error::SemaphoreOpen);
  set.create(key);
  ASSERT_EQ(set.createMasterSem(), 0);

  ChildProcess daemon([&](Peer& parent) {
    set.wait(KOV_BASE_REQUEST);
    set.lock(KOV_BASE_MASTER);
    set.post(KOV_BASE_REPLY);
    parent.notifyAndHang();
  });
  // Has to precede the request: a reset after it could wipe out a reply that is already there.
  set.reset(KOV_BASE_REPLY);
  set.post(KOV_BASE_REQUEST);
  set.wait(KOV_BASE_REPLY);
  EXPECT_TRUE(set.isRunning(KOV_BASE_MASTER));
  // The request was not reset since its first post, so a second one fails, although the daemon has
  // already seen the first.
  EXPECT_RAISES(set.post(KOV_BASE_REQUEST), Error::RequestEvent);
  EXPECT_RAISES(set.unlock(KOV_BASE_MASTER), Error::MasterMutex);

  const ScopedVariable quick("ORN_TIME_SCALE", "0.00001");
  // The daemon posts no further reply and still holds the master mutex, so both waits run out.
  set.reset(KOV_BASE_REPLY);
  EXPECT_RAISES(set.wait(KOV_BASE_REPLY), Error::TimedOut);
  EXPECT_RAISES(set.lock(KOV_BASE_MASTER), Error::TimedOut);
}

}  // namespace
}  // namespace orn::test
