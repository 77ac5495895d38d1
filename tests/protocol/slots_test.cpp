/*
 * Checks that a table of client slots, the area behind its header and its semaphores can be used
 * by a second process under the same key. The fixture creates the table. A child then attaches to
 * it or opens a mutex by name and takes it, and the parent looks at the result from its side.
 */
#include "code/headers/protocol/slot_semaphores.h"
#include "tests/support/basics.h"
#include "tests/support/child_process.h"

namespace orn::test {
namespace {

class ClientSlots : public testing::Test {
 protected:
  ClientSlots() {
    // Both 5 and 4 exceed the 3 slots declared below; init() accepts this, and the table then has
    // 3 elements.
    const KOVCfgEntry moreTasksThanFit(5, 4, CommunicationType::LocalSocket);
    slots.init(KOV_ACCESS_CREATE, &moreTasksThanFit);
  }

  TempDirectory directory;
  const KOVSharedKey key{directory / "slots"};
  KOVShGlobalEntryList slots{key, directory.location(), 3};
};

TEST_F(ClientSlots, AreSharedWithTheirHeaderAndSemaphores) {
  ChildProcess other([&](Peer& parent) {
    KOVShGlobalEntryList attached(key, directory.location(), 0);
    attached.init(KOV_ACCESS_ATTACH);
    attached.update_aftCount(2);
    attached.set_idMainProcess(0x1234);
    attached.handleSemaphore(2, KOVShGlobalEntryList::kLock);
    attached.handleSemaphore(1, KOVShGlobalEntryList::kLock);
    attached.get_semaphores().post();
    // Keeps the child alive, so that its mutexes are still held while the parent tries them.
    parent.await();
  });
  ASSERT_EQ(slots.get_semaphores().wait(), 0);
  EXPECT_EQ(slots.numberOfElements(), 3);
  // Numbers lie low byte first: the count 2, then 0x1234, then a single byte 1.
  EXPECT_EQ(copyOf({static_cast<std::uint8_t*>(slots.get_extraArea()) + 592, 9}),
            hex("02000000 34120000 01"));
  for (const auto& [letter, answer] : {std::pair{'A', os::kDone}, {'B', os::kTimedOut}}) {
    KOVOSMutexSem mutex;
    ASSERT_EQ(mutex.open(KOVSharedKey(directory / "COMSRV", letter)), os::kDone);
    EXPECT_EQ(mutex.request(os::kNoWait), answer);
  }
  // This process never took the mutex, so it cannot release it.
  EXPECT_RAISES(slots.get_semaphores().unlock(kSecondServerMutex), 1052);
}

TEST_F(ClientSlots, HaveAMutexEach) {
  KOVComEntrySemHandler mutexes(key, slots, 3);
  mutexes.init();
  KOVComEntrySemHandler::Cursor cursor(mutexes);
  ASSERT_TRUE(mutexes.setToLast(cursor));
  EXPECT_FALSE(mutexes.setToNext(cursor));
  KOVComEntrySem& last = mutexes.elementAt(cursor);
  EXPECT_RAISES(last.open(), 1068);
  last.create();

  ChildProcess holder([&](Peer& parent) {
    KOVOSMutexSem byName;
    // The names count from 0, so the last of three mutexes ends in 2.
    ASSERT_EQ(byName.open(KOVSharedKey(key.text() + "SEM_CL_EMTRY2")), os::kDone);
    byName.request(os::kNoWait);
    parent.notifyAndHang();
  });
  ASSERT_TRUE(holder.await());
  EXPECT_TRUE(last.isRunning());
  EXPECT_RAISES(last.lock(), 1052);
  // The reference last stays usable after this; its ID is then 0.
  mutexes.close();
  EXPECT_EQ(last.get_ID(), 0);
}

}  // namespace
}  // namespace orn::test
