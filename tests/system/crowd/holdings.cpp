// Looking into /proc, and into the shared tables of an instance.
#include "tests/system/crowd/holdings.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "code/headers/runtime/index_semaphores.h"
#include "code/headers/runtime/lock_guard.h"

namespace orn::test {
namespace {

// Reads what a process holds from /proc, and what an instance still holds from its shared tables.
// The /proc readers return plain values for a test to compare over time, while expectNothingInUse
// checks for itself: first the pid table, then the access counter and the semaphores of each live
// cache slot but the first. Its findings go through EXPECT, so one of them doesn't keep the rest
// from being reported.
std::string procPath(int pid, const char* name) { return "/proc/" + std::to_string(pid) + name; }

void expectIdleSemaphores(const KOVSharedKey& key) {
  KOVAtOSSemElement set;
  KOVAtElementSemHandler(set).open(key);
  for (const KOVInUseCounter& readers : set.counters) EXPECT_EQ(readers.waitUntilZero(0), 0);
  for (const KOVOSMutexSem& mutex : set.mutexes) {
    int held = 0;
    EXPECT_EQ(mutex.query(held), os::kDone);
  }
}

}  // namespace

std::vector<std::string> descriptorsOf(int pid) {
  std::vector<std::string> targets;
  for (const auto& link : std::filesystem::directory_iterator(procPath(pid, "/fd"))) {
    std::error_code closedMeanwhile;
    const std::string target = std::filesystem::read_symlink(link, closedMeanwhile);
    // A descriptor can close between the listing and this read. The overload with an error code
    // reports that without throwing, and the entry is left out.
    if (!closedMeanwhile) targets.push_back(target);
  }
  // A directory is listed in no particular order, so only sorted lists can be compared with ==.
  std::sort(targets.begin(), targets.end());
  return targets;
}

long privateKilobytesOf(int pid) {
  std::ifstream status(procPath(pid, "/status"));
  std::string word;
  while (status >> word && word != "RssAnon:") continue;
  long kilobytes = 0;
  // Without an "RssAnon:" line the loop ends on a failed stream, so this fails the test and the
  // answer is 0.
  EXPECT_TRUE(status >> kilobytes);
  return kilobytes;
}

std::vector<OsClProcess> backgroundProgramsOf(const TestInstance& instance,
                                              std::string_view index) {
  KOVShTablesContainer& tables = instance.tables();
  // Held until the return, so the whole walk over the pid table happens under one lock.
  const KOVLockGuard master(tables.masterBase, kPropagate);
  std::vector<OsClProcess> programs;
  for (const auto& cursor : tables.pidTable.liveSlots()) {
    const KOVShPidEntry& row = tables.pidTable.elementAt(cursor);
    if (row.get_processType() == KOV_PID_BACKGROUND && row.get_indexID().view() == index) {
      programs.push_back(row.get_process());
    }
  }
  return programs;
}

void expectNothingInUse(const TestInstance& instance) {
  KOVShTablesContainer& tables = instance.tables();
  EXPECT_TRUE(tables.pidTable.isEmpty());
  for (const auto& slot : tables.masterCache.liveSlots()) {
    if (slot.slot() == 0) continue;  // the instance's own entry
    EXPECT_EQ(tables.masterCache.elementAt(slot).get_accessCounter(), 0);
    expectIdleSemaphores(tables.masterBase.adminSetKey(slot.slot()));
  }
}

}  // namespace orn::test
