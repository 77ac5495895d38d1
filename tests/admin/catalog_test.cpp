// Opening indexes: the master cache, the pid table, and what dead processes leave in them.
#include <gmock/gmock.h>

#include <csignal>
#include <thread>

#include "code/headers/admin/index_list.h"
#include "code/headers/admin/process_services.h"
#include "code/headers/runtime/signal_handling.h"
#include "platform/services/buffer.h"
#include "tests/support/instance.h"

namespace orn::test {
namespace {

using testing::ElementsAre;

// Positions count from 1, and the tests find the first index they create at position 2 and the
// second at position 3.
int usesAt(int position) { return KOVMtEntryAccess::get_entry(position).get_accessCounter(); }

// Rows, foreground places taken, background places taken.
std::vector<std::uint32_t> pidCounts(const TestInstance& instance) {
  const KOVShPidEntryList& table = instance.tables().pidTable;
  return {table.numberOfElements(), table.get_numberOfForeProcesses(),
          table.get_numberOfBackProcesses()};
}

TEST(MasterFile, HoldsItsRecordsInThisForm) {
  const TempDirectory directory;
  KOVMtFile file(directory.location(), "ornmastr.dat");
  file.create();
  KOVShMtEntry entry;
  entry.set_indexStatus(KOVQUERIES_YES);
  entry.set_entryTime(KOVTime(0x0102));
  entry.set_lastAccessTime(KOVTime(0x0304));
  entry.set_indexID(KOVIndexID("IX"));
  entry.set_dataPath(KOVLocation("/d"));
  entry.set_workPath(KOVLocation("/w"));
  entry.set_libraryID(KOVLibID("L"));
  entry.set_title(KOVIdxTitle("T", 850));
  entry.set_description(KOVIdxDescription("D", 500));
  entry.set_traceFlag('I');
  entry.set_traceLevel(1);
  // The counter gets a value other than zero to show that the file does not keep it: the expected
  // bytes have no place for it, and the entry read back has 0.
  entry.set_accessCounter(5);
  const std::int32_t offset = file.appendEntry(entry);

  // Each record opens with a length and the bitwise complement of that length. The length leaves
  // out the 'V': 0x31 is the 49 bytes from the field after it to the last time. A string's
  // two-byte length counts itself, so 'IX' has 4, and the two paths are stored with a closing
  // slash.
  const Bytes expected =
      hex("14000000 EBFFFFFF 'V' 'ORNMSTER' 0200 C800 0000000000000000"
          "31000000 CEFFFFFF 'V' 03000000 0201000000000000 0400 'IX' 0500 '/d/' 0500 '/w/'"
          "0300 'L' 0300 'T' 5203 0300 'D' F401 'I' 01 0403000000000000");
  EXPECT_EQ(readFile(file.path()), expected);
  const KOVShMtEntry stored = file.readEntry(offset);
  EXPECT_EQ(stored.get_accessCounter(), 0);
  // Writing back the entry just read must reproduce the same bytes, so reading may lose nothing
  // that the file holds.
  file.rewriteEntry(stored, offset);
  EXPECT_EQ(readFile(file.path()), expected);

  file.openRW();
  EXPECT_TRUE(file.find(entry));
  ASSERT_TRUE(file.removeAt(offset));
  EXPECT_FALSE(file.find(entry));
}

// The names are not created in alphabetical order and one from the middle is deleted, so a sorted
// list would fail, and so would one that still shows the deleted index.
TEST(Catalog, ListsItsIndexesInOrderOfCreation) {
  const TestInstance instance;
  KOVLibraryInfo library;
  library.set_id(KOVLibID("lib"));
  instance.createIndex(instance.infoFor("ZEBRA"), library);
  instance.createIndex("GONE");
  instance.createIndex("ANT");
  instance.deleteIndex("GONE");

  KOVIndexList list;
  instance.environment().listIndexes(list);
  KOVNormalBuffer reply;
  list.write(reply);
  // The two-byte length of each item has its high byte first and counts itself: 2 + 2 + 1 + 5
  // gives 000A for ZEBRA. A pair of 0032 items encloses each index, and the 0041 item appears just
  // for the index that has a library.
  EXPECT_EQ(copyOf(reply.getSegment()),
            hex("0005 0032 E2  000A 003C C1 'ZEBRA'  0008 0041 C1 'lib'  0005 0032 C5"
                "0005 0032 E2  0008 003C C1 'ANT'  0005 0032 C5"));
}

TEST(Catalog, CountsEveryUseOnce) {
  const TestInstance instance;
  instance.createIndex("DOCS");
  EXPECT_RAISES(instance.open("$$MSTR$$"), 1013);
  EXPECT_RAISES(instance.open("OTHER"), 1017);

  auto first = instance.open("DOCS");
  auto second = instance.open("DOCS");
  ASSERT_EQ(first->get_position(), 2);
  EXPECT_EQ(usesAt(2), 2);
  first.reset();
  EXPECT_EQ(usesAt(2), 1);
  EXPECT_THAT(pidCounts(instance), ElementsAre(1, 1, 0));
  // The last access time stays empty while a use remains; the release that takes the counter to
  // zero fills it in.
  EXPECT_TRUE(KOVMtEntryAccess::get_entry(2).get_lastAccessTime().isReseted());
  second.reset();
  EXPECT_EQ(usesAt(2), 0);
  EXPECT_FALSE(KOVMtEntryAccess::get_entry(2).get_lastAccessTime().isReseted());
}

TEST(Catalog, ServesMoreIndexesThanItHasCacheSlots) {
  const TestInstance instance("MaxMtEntries = 3");
  for (KOVIndexType type = 1; type <= 7; ++type) instance.createIndex(std::to_string(type), type);

  const auto useAll = [&] {
    for (int use = 0; use < 200; ++use) {
      // Steps of 3 modulo 7 give the types 1, 4, 7, 3, 6, 2, 5 and then start over, so all seven
      // indexes pass through a cache with fewer slots and entries must keep being replaced.
      const int type = use * 3 % 7 + 1;
      const auto index = instance.open(std::to_string(type));
      ASSERT_EQ(index->get_indexType(), type);
      ASSERT_EQ(KOVMtEntryAccess::get_entry(index->get_position()).get_dataPath(),
                instance.infoFor(std::to_string(type)).get_dataPath());
    }
  };
  // Each process holds one index at a time, so the two together need no more than the two slots
  // that a limit of 3 leaves for indexes, and no open may fail for want of room.
  ChildProcess other([&](Peer&) { useAll(); });
  useAll();
  EXPECT_EQ(other.wait(), 0);
  EXPECT_THAT(pidCounts(instance), ElementsAre(0, 0, 0));
}

TEST(Catalog, ReplacesTheIndexThatHasBeenIdleLongest) {
  const TestInstance instance("MaxMtEntries = 3");
  for (const char* name : {"A", "B", "C"}) instance.createIndex(name);
  // A was put in slot 2 and B in slot 3; both were idle when C needed a slot, and C took A's.
  EXPECT_EQ(KOVMtEntryAccess::get_entry(2).key().view(), "C") << "of equals, the lower slot goes";

  auto c = instance.open("C");
  auto b = instance.open("B");
  EXPECT_RAISES(instance.open("A"), 1015);
  EXPECT_RAISES(instance.createIndex("D"), 1015);
  b.reset();
  const KOVTime earlier = KOVTime::now();
  // The clock must move on between the two releases. With equal times the tie would go to the
  // lower slot, 2, and A would not land in slot 3, where B was released first.
  ASSERT_TRUE(eventually([&] { return KOVTime::now() > earlier; }));
  c.reset();
  EXPECT_EQ(instance.open("A")->get_position(), 3);
}

TEST(Catalog, KeepsTheLimitsOfThePidTable) {
  const TestInstance instance("MaxForegroundProcesses = 2\nMaxBackgroundProcesses = 1");
  instance.createIndex("A");
  instance.createIndex("B");
  const auto a = instance.open("A");
  const auto b = instance.open("B");
  EXPECT_RAISES(instance.open("A"), 1110);
  EXPECT_RAISES(instance.catalog().prepareBackgroundProxy(KOVIndexID("C")), 1038);

  // This reserves the one background place for A. Until it is given up or used, B can neither
  // reserve a place nor open in the background, and the refused calls leave both use counters at
  // 1.
  a->prepareBackgroundProxy();
  EXPECT_RAISES(b->prepareBackgroundProxy(), 1111);
  EXPECT_RAISES(instance.open("B", KOV_BACKGROUND), 1113);
  EXPECT_EQ(usesAt(2), 1);
  EXPECT_EQ(usesAt(3), 1);
  {
    const auto background = instance.open("A", KOV_BACKGROUND);
    // The background open has already taken the reserved place, so giving up the reservation now
    // must not take away its row or its use.
    a->releaseBackgroundProxy();
    EXPECT_THAT(pidCounts(instance), ElementsAre(3, 2, 1));
    EXPECT_EQ(usesAt(2), 2);
  }
  EXPECT_THAT(pidCounts(instance), ElementsAre(2, 2, 0));
}

// With two cache entries there is one slot for an index, so each case runs into a different limit:
// the slot held by A, the two foreground places, or the background reservation.
TEST(Catalog, WhatADeadProcessHeldIsInNobodysWay) {
  const TestInstance instance(
      "MaxMtEntries = 2\nMaxForegroundProcesses = 2\nMaxBackgroundProcesses = 1");
  instance.createIndex("A");
  instance.createIndex("B");
  const struct {
    int opened;  // times that the victim has A open
    std::function<void()> action;
    int errorWhileAlive;
  } cases[] = {
      {1, [&] { instance.open("B"); }, 1015},
      {2, [&] { instance.open("A"); }, 1110},
      {1, [&] { instance.open("A")->prepareBackgroundProxy(); }, 1111},
  };
  for (const auto& c : cases) {
    ChildProcess victim([&](Peer& parent) {
      const auto first = instance.open("A");
      const auto second = c.opened > 1 ? instance.open("A") : nullptr;
      first->prepareBackgroundProxy();
      // The victim hangs with its proxies still open, so their destructors do not run and the kill
      // leaves its rows, uses and reservation behind.
      parent.notifyAndHang();
    });
    ASSERT_TRUE(victim.await());
    EXPECT_RAISES(c.action(), c.errorWhileAlive);
    victim.kill();
    // An expected error of 0 means that the call succeeds: the same action that was refused has to
    // clear away what the victim left.
    EXPECT_RAISES(c.action(), 0);
    EXPECT_THAT(pidCounts(instance), ElementsAre(0, 0, 0));
    EXPECT_EQ(usesAt(2), 0);
  }
}

TEST(Catalog, PutsTheCountsRightAfterADeathUnderTheMasterMutex) {
  const TestInstance instance;
  instance.createIndex("A");
  const auto mine = instance.open("A");
  ChildProcess victim([&](Peer& parent) {
    // As far as `access` gets before it counts the use.
    instance.tables().masterBase.lock();
    // The cursor counts slots from 0, so slot 1 is position 2, the one that holds A.
    MasterCache::Cursor slot(instance.tables().masterCache, 1);
    instance.catalog().addPIDEntry(KOVIndexID("A"), slot, KOV_PID_FOREGROUND);
    parent.notifyAndHang();
  });
  ASSERT_TRUE(victim.await());
  victim.kill();

  instance.indexNames();  // the first to take the mutex need not be one that repairs
  // The dead process left a row but no use. Taking one use off for that row would bring the
  // counter from 1 to 0, although this process still has A open.
  instance.open("A");
  EXPECT_EQ(usesAt(2), 1);
  EXPECT_THAT(pidCounts(instance), ElementsAre(1, 1, 0));
}

TEST(Catalog, AKillDoesNotReachALaterProcessWithTheSameId) {
  ChildProcess later([](Peer& parent) {
    parent.await();
    parent.notifyAndHang();
  });
  KOVShPidEntry row;
  row.set_pid(later.pid());
  // The row of an earlier process with this id differs in the start time only.
  constexpr std::size_t kStartTimeOffset = 28;
  auto bytes = std::bit_cast<std::array<std::uint8_t, sizeof row>>(row);
  storeLE<std::uint32_t>(bytes, kStartTimeOffset,
                         loadLE<std::uint32_t>(bytes, kStartTimeOffset) - 1);

  KOVProcessServices::killPidEntry(std::bit_cast<KOVShPidEntry>(bytes));
  // The child answers only if it outlived the first call, whose row names its process id with
  // another start time.
  later.notify();
  ASSERT_TRUE(later.await());
  KOVProcessServices::killPidEntry(row);
  // A child ended by a signal reports 128 plus the signal number, here 128 + 9 = 137.
  EXPECT_EQ(later.wait(), 128 + SIGKILL);
}

TEST(Catalog, ExitHandlingGivesBackWhatTheCallingThreadHolds) {
  const TestInstance instance;
  instance.createIndex("A");
  instance.createIndex("B");
  const auto mine = instance.open("A");

  std::thread([&] {
    const auto a = instance.open("A");
    const auto b = instance.open("B");
    a->prepareBackgroundProxy();
    // The main thread's open of A must survive this call, while both opens and the reservation
    // made on this thread go, even though their proxies still exist.
    instance.environment().doExitHandling();
    EXPECT_THAT(pidCounts(instance), ElementsAre(1, 1, 0));
    EXPECT_EQ(usesAt(2), 1) << "a reservation is no use";
    EXPECT_EQ(usesAt(3), 0);
  }).join();
  EXPECT_EQ(usesAt(2), 1) << "the proxies must not give it back again";

  ChildProcess terminated([&](Peer& parent) {
    KOVQZIntHandlerWrapper signals;
    signals.init();
    signals.reg(instance.environment());
    const auto b = instance.open("B");
    parent.notifyAndHang();
  });
  ASSERT_TRUE(terminated.await());
  ::kill(terminated.pid(), SIGTERM);
  // An exit status of 0 rather than 128 + SIGTERM shows that the handler ended the process in an
  // orderly way, and the use of B has been given back.
  EXPECT_EQ(terminated.wait(), 0);
  EXPECT_EQ(usesAt(3), 0);
}

}  // namespace
}  // namespace orn::test
