#include "platform/os/semaphores.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "platform/os/byte_lock.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/shared_memory.h"
#include "platform/services/scope_guard.h"
#include "tests/support/basics.h"
#include "tests/support/child_process.h"

namespace orn::test {
namespace {

class SharedObjects : public testing::Test {
 protected:
  TempDirectory directory;
  const KOVSharedKey key{directory / "key", 'C'};
};

// The files in /dev/shm that this process has mapped.
std::vector<std::string> mappedSharedFiles() {
  std::vector<std::string> paths;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (const auto at = line.find("/dev/shm/orn."); at != line.npos)
      paths.push_back(line.substr(at));
  }
  return paths;
}

std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Other tests, and other runs of the suite, tidy up beside us, at any moment. A tidy-up that finds
// a file of ours unheld holds it alone while it removes the file and then, if that was the last
// one, the directory; the file's own remover finds it held then, and leaves it to the tidy-up. So
// whoever removes a file holds it until its directory is gone too, and a file that is still there
// while nobody holds it was left behind.
//
// This watches files through openings of their own, whatever becomes of their names, and holds
// no lock on them.
class RemovalWatch {
 public:
  explicit RemovalWatch(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      files_.emplace_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
      EXPECT_TRUE(files_.back().isOpen()) << path;
    }
  }

  // Whether all are removed, once whoever removes them has let go.
  bool allRemoved() const {
    return std::ranges::all_of(files_, [](const os::Descriptor& file) {
      constexpr off_t kInUseByte = 0;  // locked by every holder, and alone by a remover
      constexpr os::Milliseconds kLimit{60'000};
      const auto isUnheld = [&] { return !os::isLockedByOthers(file.get(), kInUseByte); };
      struct stat status = {};
      return os::waitUntil(kLimit, isUnheld) && fstat(file.get(), &status) == 0 &&
             status.st_nlink == 0;
    });
  }

 private:
  std::vector<os::Descriptor> files_;
};

TEST_F(SharedObjects, ExistWhileSomeoneHoldsThem) {
  KOVOSMutexSem first, second;
  EXPECT_EQ(first.open(key), os::kNotFound);
  ASSERT_EQ(first.create(key), os::kDone);
  EXPECT_EQ(second.create(key), os::kAlreadyExists);
  EXPECT_EQ(second.open(key.withLetter('D')), os::kNotFound);
  EXPECT_EQ(second.open(KOVSharedKey(key.text() + "2", 'C')), os::kNotFound);
  EXPECT_EQ(KOVOSEventSem().open(key), os::kNotFound);

  ChildProcess holder([&](Peer& parent) {
    first.close();
    ASSERT_EQ(second.open(key), os::kDone);
    parent.notifyAndHang();
  });
  ASSERT_TRUE(holder.await());
  first.close();
  EXPECT_EQ(first.create(key), os::kAlreadyExists);
  holder.kill();
  EXPECT_EQ(first.open(key), os::kNotFound);
  EXPECT_EQ(first.create(key), os::kDone);
}

TEST_F(SharedObjects, AreClosedToOthersAndLeaveNoFileBehind) {
  std::vector<std::string> files;
  std::optional<RemovalWatch> watch;
  {
    KOVOSEventSem event;
    ASSERT_EQ(event.create(key), os::kDone);
    const KOVSharedMemory segment(key, 100);
    files = mappedSharedFiles();
    ASSERT_EQ(files.size(), 2);
    for (const std::string& file : files) {
      struct stat status;
      ASSERT_EQ(stat(file.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 0777, 0600);
      ASSERT_EQ(stat(parentOf(file).c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 0777, 0700);
    }
    EXPECT_EQ(parentOf(files[0]), parentOf(files[1]));
    watch.emplace(files);
  }
  EXPECT_TRUE(watch->allRemoved());
  for (const std::string& file : files) {
    EXPECT_NE(access(file.c_str(), F_OK), 0) << file;
    EXPECT_NE(access(parentOf(file).c_str(), F_OK), 0) << file;
  }
}

// The names in /dev/shm itself, which everyone can list, of what this process has mapped. Only
// these: other tests of this user make and remove names there at the same time.
std::set<std::string> visibleNamesOfMappedFiles() {
  std::set<std::string> names;
  for (const std::string& file : mappedSharedFiles()) {
    names.insert(file.substr(0, file.find('/', std::string_view("/dev/shm/").size())));
  }
  return names;
}

TEST_F(SharedObjects, AStrangerCanNeitherEnterNorTakeTheirNames) {
  if (!canPlayStranger()) GTEST_SKIP() << "only root can play another user";
  std::map<std::string, bool> seen;  // the name, and whether it is a directory
  std::optional<RemovalWatch> watch;
  {
    KOVOSMutexSem mutex;
    ASSERT_EQ(mutex.create(key), os::kDone);
    const KOVSharedMemory segment(key, 100);
    for (const std::string& name : visibleNamesOfMappedFiles()) {
      seen[name] = os::isDirectory(name);
    }
    ASSERT_FALSE(seen.empty());
    watch.emplace(mappedSharedFiles());
    asStranger([&] {
      for (const auto& [name, isDirectory] : seen) {
        if (!isDirectory) continue;
        EXPECT_LT(::open((name + "/x").c_str(), O_CREAT | O_RDWR, 0666), 0) << name;
        std::vector<std::string> inside;
        EXPECT_NE(os::listDirectory(name, inside), 0) << name;
      }
    });
  }

  // After a stop, or a reboot, the stranger takes every name they saw.
  ASSERT_TRUE(watch->allRemoved());
  asStranger([&] {
    for (const auto& [name, isDirectory] : seen) {
      const bool taken = isDirectory ? mkdir(name.c_str(), 0777) == 0
                                     : os::Descriptor(::open(name.c_str(), O_CREAT, 0666)).isOpen();
      EXPECT_TRUE(taken) << name;
    }
  });
  const ScopeExit giveBack([&] {
    asStranger([&] {
      for (const auto& entry : seen) std::filesystem::remove(entry.first);
    });
  });
  KOVOSMutexSem mutex;
  ASSERT_EQ(mutex.create(key), os::kDone);
  ASSERT_EQ(mutex.request(os::kNoWait), os::kDone);
  ChildProcess other([&](Peer&) {
    KOVOSMutexSem same;
    ASSERT_EQ(same.open(key), os::kDone);
    EXPECT_EQ(same.request(os::kNoWait), os::kTimedOut);
  });
  EXPECT_EQ(other.wait(), 0);
}

// Where the owner has let other users write in the key's directory.
TEST_F(SharedObjects, AStrangerWhoseFileIsInTheWayIsNamed) {
  if (!canPlayStranger()) GTEST_SKIP() << "only root can play another user";
  ASSERT_EQ(chmod(directory.path().c_str(), 0777), 0);
  asStranger([&] { writeFile(directory / "ornshm.lck", ""); });
  KOVOSMutexSem mutex;
  EXPECT_EQ(mutex.create(key), os::kAccessDenied);
  EXPECT_EQ(os::obstacleToSharedObjects(key.text()),
            directory / "ornshm.lck belongs to user nobody (uid 65534)");
  EXPECT_EQ(os::obstacleToSharedObjects(TempDirectory() / "key"), "");
}

// Tidying up removes the directory of the objects whenever it is empty, also one just made.
TEST(SharedObjectsOfNewKeys, AreMadeWhileAnotherProcessTidiesUp) {
  std::vector<std::unique_ptr<ChildProcess>> makers;
  for (int maker = 0; maker < 3; ++maker) {
    makers.push_back(std::make_unique<ChildProcess>([](Peer&) {
      for (int round = 0; round < 200; ++round) {
        const TempDirectory directory;
        const KOVSharedKey key(directory / "key");
        ASSERT_EQ(KOVSharedMemory(key, 100).error(), os::kDone) << round;
        ASSERT_EQ(KOVOSMutexSem().create(key), os::kDone) << round;
      }
    }));
  }
  std::atomic<bool> done = false;
  std::jthread tidier([&] {
    while (!done) os::removeAbandonedSharedObjects();
  });
  for (const auto& maker : makers) EXPECT_EQ(maker->wait(), 0);
  done = true;
}

// A user may keep files in /dev/shm, even under names that begin like those of our objects. Tidying
// up takes only directories and files of the forms that our processes make, and of those only
// files that nobody holds.
TEST(SharedObjectsOfOthers, AreLeftAloneByTidyingUp) {
  const std::string own = "/dev/shm/orn." + std::to_string(geteuid()) + ".";
  char random[33];  // of this process, so that two runs of the test keep apart
  std::snprintf(random, sizeof random, "%032x", static_cast<unsigned>(getpid()));
  const std::string hash(32, 'a'), file(32, 'c');
  const std::string strangers[] = {own + "mine" + random + "/", own + hash + "." + random + "0/",
                                   own + hash + "." + (random + 1) + "g/"};
  const std::string ours = own + hash + "." + random + "/";
  // Other tidy-ups would remove our directory while it is empty: it is filled under a name of
  // another form first.
  const std::string oursBeingFilled = own + hash + "." + random + ".new/";
  const ScopeExit removeAll([&] {
    for (const std::string& directory : strangers) std::filesystem::remove_all(directory);
    std::filesystem::remove_all(oursBeingFilled);
    std::filesystem::remove_all(ours);
  });
  for (const std::string& directory : {strangers[0], strangers[1], strangers[2], oursBeingFilled}) {
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0) << directory;
    for (const std::string& name : {std::string("ornadmtb.dat"), file}) {
      writeFile(directory + name, "content");
      ASSERT_EQ(chmod((directory + name).c_str(), 0600), 0);
    }
  }
  const RemovalWatch watch({oursBeingFilled + file});
  ASSERT_EQ(rename(oursBeingFilled.c_str(), ours.c_str()), 0);

  os::removeAbandonedSharedObjects();
  for (const std::string& directory : strangers) {
    EXPECT_EQ(filesIn(directory), (std::vector<std::string>{file, "ornadmtb.dat"})) << directory;
  }
  EXPECT_TRUE(watch.allRemoved());
  EXPECT_EQ(filesIn(ours), std::vector<std::string>{"ornadmtb.dat"});
}

// Out of descriptors, a process cannot look for the directory of the key's objects. Were that
// taken for "there is none", it would make directories that later processes find in place of the
// one in use.
TEST_F(SharedObjects, AProcessOutOfDescriptorsMakesNoDirectory) {
  ChildProcess starved([&](Peer&) {
    const rlimit limit{64, 64};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<os::Descriptor> filler;
    for (;;) {
      os::Descriptor file(::open("/dev/null", O_RDONLY | O_CLOEXEC));
      if (!file.isOpen()) break;
      filler.push_back(std::move(file));
    }
    ASSERT_FALSE(filler.empty());
    filler.pop_back();  // one left: enough to look, but not to look while holding the lock
    KOVOSMutexSem mutex;
    EXPECT_EQ(mutex.create(key), os::kAccessDenied);
  });
  ASSERT_EQ(starved.wait(), 0);

  const KOVSharedMemory segment(key, 100);
  ASSERT_EQ(segment.error(), os::kDone);
  const std::vector<std::string> files = mappedSharedFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string own = parentOf(files[0]);
  const std::string prefix = own.substr(own.rfind('/') + 1, own.rfind('.') - own.rfind('/'));
  std::vector<std::string> directories;
  for (const std::string& name : filesIn("/dev/shm/")) {
    if (name.starts_with(prefix)) directories.push_back(name);
  }
  EXPECT_EQ(directories.size(), 1u) << testing::PrintToString(directories);
}

TEST_F(SharedObjects, ASegmentOfKilledProcessesIsGoneWithItsContent) {
  ChildProcess creator([&](Peer& parent) {
    const KOVSharedMemory segment(key, 5000);
    segment.pointer()[4999] = 7;
    parent.notifyAndHang();
  });
  ASSERT_TRUE(creator.await());
  EXPECT_EQ(KOVSharedMemory(key).pointer()[4999], 7);
  EXPECT_EQ(KOVSharedMemory(key, 10).error(), os::kAlreadyExists);
  creator.kill();
  EXPECT_EQ(KOVSharedMemory(key, 5000).pointer()[4999], 0);
  EXPECT_FALSE(KOVSharedMemory::isAccessable(key));
}

TEST_F(SharedObjects, AMutexIsRecursiveAndBelongsToOneThread) {
  KOVOSMutexSem mutex;
  ASSERT_EQ(mutex.create(key), os::kDone);
  ASSERT_EQ(mutex.request(os::kNoWait), os::kDone);
  ASSERT_EQ(mutex.request(os::kNoWait), os::kDone);
  ASSERT_EQ(mutex.release(), os::kDone);

  int state = 0;
  std::thread([&] {
    EXPECT_EQ(mutex.query(state), os::kHeld);
    EXPECT_EQ(mutex.request(5), os::kTimedOut);
    EXPECT_EQ(mutex.release(), os::kNotOwner);
  }).join();
  EXPECT_EQ(state, 1);
  EXPECT_EQ(mutex.release(), os::kDone);
  EXPECT_EQ(mutex.query(state), os::kDone);
  EXPECT_EQ(mutex.release(), os::kNotOwner);
}

TEST_F(SharedObjects, AMutexPassesToItsWaiterWhenTheOwnerIsKilled) {
  KOVOSMutexSem mutex;
  ASSERT_EQ(mutex.create(key), os::kDone);
  ChildProcess owner([&](Peer& parent) {
    mutex.request(os::kNoLimit);
    mutex.request(os::kNoLimit);
    parent.notifyAndHang();
  });
  ASSERT_TRUE(owner.await());
  EXPECT_EQ(mutex.request(os::kNoWait), os::kTimedOut);

  const std::jthread killer([&] { owner.kill(); });
  ASSERT_EQ(mutex.request(60'000), os::kDone);
  EXPECT_TRUE(mutex.wasAbandoned());
  mutex.release();
  EXPECT_FALSE(mutex.isHeldByThisThread());
  mutex.request(os::kNoWait);
  EXPECT_FALSE(mutex.wasAbandoned());
}

TEST_F(SharedObjects, ClosingAHandleGivesUpItsOwnHoldsOnly) {
  KOVOSMutexSem keeper, holder, bystander;
  ASSERT_EQ(keeper.create(key), os::kDone);
  holder.open(key);
  bystander.open(key);
  holder.request(os::kNoWait);
  bystander.close();
  EXPECT_TRUE(keeper.isHeldByThisThread());
  holder.close();
  EXPECT_FALSE(keeper.isHeldByThisThread());

  keeper.request(os::kNoWait);
  std::thread([&] { keeper.close(); }).join();
  ASSERT_EQ(holder.open(key), os::kDone);
  EXPECT_EQ(holder.release(), os::kDone);
}

TEST_F(SharedObjects, AMutexKeepsProcessesApart) {
  constexpr int kRounds = 20'000;
  KOVOSMutexSem mutex;
  ASSERT_EQ(mutex.create(key), os::kDone);
  const KOVSharedMemory segment(key, sizeof(int));
  volatile int& total = *reinterpret_cast<int*>(segment.pointer());
  const auto count = [&] {
    for (int i = 0; i < kRounds; ++i) {
      ASSERT_EQ(mutex.request(os::kNoLimit), os::kDone);
      total = total + 1;
      mutex.release();
    }
  };
  ChildProcess other([&](Peer&) { count(); });
  count();
  EXPECT_EQ(other.wait(), 0);
  EXPECT_EQ(int{total}, 2 * kRounds);
}

TEST_F(SharedObjects, AnEventStaysPostedUntilItIsReset) {
  KOVOSEventSem event;
  ASSERT_EQ(event.create(key), os::kDone);
  EXPECT_EQ(event.reset(), os::kAlreadyReset);
  EXPECT_EQ(event.wait(1), os::kTimedOut);

  ChildProcess poster([&](Peer&) { EXPECT_EQ(event.post(), os::kDone); });
  EXPECT_EQ(event.wait(os::kNoLimit), os::kDone);
  EXPECT_EQ(poster.wait(), 0);
  EXPECT_EQ(event.wait(os::kNoWait), os::kDone);
  EXPECT_EQ(event.post(), os::kAlreadyPosted);
  EXPECT_EQ(event.reset(), os::kDone);
  EXPECT_EQ(event.wait(os::kNoWait), os::kTimedOut);
}

}  // namespace
}  // namespace orn::test
