// Laying out, starting and stopping an instance.
#include "code/headers/admin/daemon.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <csignal>

#include "code/headers/admin/instance_layout.h"
#include "code/headers/admin/update_controller.h"
#include "platform/documents/document_model.h"
#include "tests/support/child_process.h"
#include "tests/support/file_faults.h"
#include "tests/support/instance.h"

namespace orn::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The -1 stands only until start() writes its answer. The tests below expect 1 when a daemon was
// already running and 0 when this call had to start one, so a -1 would mean that start() returned
// without answering.
int startAnswer(KOVDaemon& daemon) {
  int running = -1;
  daemon.start(running);
  return running;
}

std::vector<std::string> cachedNames(const TestInstance& instance) {
  std::vector<std::string> names;
  const MasterCache& cache = instance.tables().masterCache;
  for (const auto& slot : cache.liveSlots()) names.push_back(cache.elementAt(slot).key().str());
  return names;
}

// Slowly enough for the daemon to answer on a busy machine.
void stopQuickly(KOVDaemon& daemon) {
  const ScopedVariable scale("ORN_TIME_SCALE", "0.2");
  daemon.stop();
}

TEST(InstanceLayout, SuppliesWhatIsMissingAndKeepsWhatIsThere) {
  const TempDirectory parent;
  const KOVLocation home(parent / "my instance");
  // The path is given with a "./" in it, and everything after this is checked through the plain
  // form, so both spellings have to lead to the same directory.
  EXPECT_TRUE(layOutInstance(KOVLocation(parent / "./my instance")));
  EXPECT_THAT(filesIn(home.str()), ElementsAre("orndocin.dat", "ornmastr.dat", "ornmodel.ini",
                                               "ornsrv.ini", "resources", "work"));
  EXPECT_EQ(readFile(home + "orndocin.dat"), hex("'ORNDOCIN' 0C00 000C 01 000E 04B8 177B FFFFFF"));
  EXPECT_EQ(KOVDocumentModel(home, "article").getNumSections(), 3);
  KOVSettings settings(home, true);
  settings.init();
  EXPECT_EQ(settings.get_dataPath(), home);
  EXPECT_EQ(settings.get_workPath().view(), home + "work/");

  // Content that no layout would write: had the second call replaced the file, the comparison
  // below would show it.
  writeFile(home + "ornmastr.dat", "precious");
  os::removeFile(home + "ornmodel.ini");
  EXPECT_FALSE(layOutInstance(home));
  EXPECT_EQ(readFile(home + "ornmastr.dat"), hex("'precious'"));
  EXPECT_TRUE(os::exists(home + "ornmodel.ini"));

  EXPECT_RAISES(layOutInstance(KOVLocation(parent / "two\nlines")), 116);
}

// The mask takes off the file type and keeps the permission bits together with setuid, setgid and
// sticky. A directory with st_mode 040700 gives 0700.
mode_t modeOf(const std::string& path) {
  struct stat status = {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST(InstanceLayout, ClosesTheDirectoryToOthersAndRefusesOneOfAnotherUser) {
  const TempDirectory parent;
  const std::string mine = parent / "mine";
  ASSERT_EQ(mkdir(mine.c_str(), 0755), 0);
  layOutInstance(KOVLocation(mine));
  EXPECT_EQ(modeOf(mine), 0700);

  // The skip leaves the test body here, so the checks on the caller's own directory have already
  // run for every user.
  if (!canPlayStranger()) GTEST_SKIP() << "only root can play another user";
  const std::string theirs = parent / "theirs";
  // The other user needs write permission in the parent to create a directory there.
  ASSERT_EQ(chmod(parent.path().c_str(), 0777), 0);
  asStranger([&] { ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0); });
  EXPECT_THAT(raisedText([&] { layOutInstance(KOVLocation(theirs)); }),
              HasSubstr("it belongs to user nobody (uid 65534) (1007)"));
  // A refusal must come before any change: neither the mode is tightened to 0700, as it was for
  // the caller's own directory, nor is a file laid out.
  EXPECT_EQ(modeOf(theirs), 0755);
  EXPECT_EQ(filesIn(theirs), std::vector<std::string>{});
}

TEST(Daemon, StartsAnswersStopsAndStartsAgainWithTheCatalogIntact) {
  TestInstance instance;
  instance.createIndex("ONE");
  instance.createIndex("TWO", 5);
  EXPECT_EQ(instance.open("TWO")->get_indexType(), 5);
  // Taken while the tables are still attached, because the process is looked at again after the
  // instance has gone.
  const OsClProcess first = instance.tables().masterBase.get_daemon();
  // This process must let go of the instance first. One that stays attached keeps the daemon from
  // starting again, which CannotStartWhileAProcessOfTheLastRunIsAttached shows with error 1136.
  KOVQZEnvironment::deleteInstance();

  KOVDaemon daemon(instance.settings());
  EXPECT_TRUE(daemon.isRunning());
  EXPECT_EQ(startAnswer(daemon), 1);
  stopQuickly(daemon);
  EXPECT_FALSE(first.isAlive());
  EXPECT_FALSE(KOVSharedMemory::isAccessable(instance.settings().get_masterBaseKey()));
  EXPECT_FALSE(daemon.isRunning());
  EXPECT_RAISES(instance.environment().init(), 1100);
  // Stopping an instance that is already down must not raise; an exception here would fail the
  // test.
  daemon.stop();

  EXPECT_EQ(startAnswer(daemon), 0);
  instance.environment().init();
  EXPECT_THAT(instance.indexNames(), ElementsAre("ONE", "TWO"));
  // Type 5 was given to createIndex before the stop. The shared memory was gone in between, so the
  // value can only have come back from the files.
  EXPECT_EQ(instance.open("TWO")->get_indexType(), 5);
  std::int16_t version = 0;
  std::int16_t release = 0;
  instance.environment().get_masterVersion(version, release);
  EXPECT_EQ(std::pair(version, release), (std::pair<std::int16_t, std::int16_t>(2, 200)));
}

TEST(Daemon, StopKillsBackgroundProgramsAndRefusesEveryIndex) {
  // $$MSTR$$ takes one of the two entries, as the test of the start cache below shows, so COLD and
  // CACHED cannot both be cached. The refusals at the end thus cover an index in the cache and one
  // outside it.
  TestInstance instance("MaxMtEntries = 2");
  instance.createIndex("COLD");
  instance.createIndex("CACHED");
  auto starter = instance.open("CACHED");
  starter->prepareBackgroundProxy();
  ChildProcess background([&](Peer& parent) {
    const auto index = instance.open("CACHED", KOV_BACKGROUND);
    parent.notifyAndHang();
  });
  ASSERT_TRUE(background.await());
  // The starter's proxy is given up before the stop, which leaves the child as the one holding the
  // index.
  starter.reset();

  KOVDaemon daemon(instance.settings());
  stopQuickly(daemon);
  // wait() reports a death by signal as 128 plus its number, so SIGKILL, which is 9, gives 137.
  // The child hangs and would not have ended by itself.
  EXPECT_EQ(background.wait(), 128 + SIGKILL);
  EXPECT_RAISES(instance.open("CACHED"), 1022);
  EXPECT_RAISES(instance.open("COLD"), 1022);
  EXPECT_RAISES(instance.createIndex("NEW"), 1022);
}

TEST(Daemon, CannotStartWhileAProcessOfTheLastRunIsAttached) {
  TestInstance instance;
  // Only the daemon dies. This process stays attached to the shared memory of that run, and that
  // is what start() has to notice.
  instance.tables().masterBase.get_daemon().kill();
  KOVDaemon daemon(instance.settings());
  {
    const ShortPauses shortPauses;
    EXPECT_FALSE(daemon.isRunning());
    testing::internal::CaptureStdout();
    EXPECT_RAISES(startAnswer(daemon), 1136);
    // Fetching the text also ends the capture, so it has to follow the failed start.
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                HasSubstr("=\nAre there pending proxies ???     \nWait some seconds"));
  }
  // Once the last attached process has let go, the same daemon object can start, and it answers 0
  // because no other daemon is running.
  KOVQZEnvironment::deleteInstance();
  EXPECT_EQ(startAnswer(daemon), 0);
}

// Only where the owner has let other users write in the instance's directory.
TEST(Daemon, NamesTheUserWhoKeepsItFromStarting) {
  if (!canPlayStranger()) GTEST_SKIP() << "only root can play another user";
  const TempDirectory parent;
  const KOVLocation home(parent / "open");
  layOutInstance(home);
  // layOutInstance() closes the directory to others, so the modes are opened after it. The parent
  // needs only to be passable, while the instance's directory must be writable for the other user
  // to leave a file in it.
  ASSERT_EQ(chmod(parent.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(home.get_value(), 0777), 0);
  asStranger([&] { writeFile(home + "ornshm.lck", ""); });
  KOVSettings settings(home, true);
  settings.init();
  KOVDaemon daemon(settings);
  EXPECT_THAT(raisedText([&] { startAnswer(daemon); }),
              HasSubstr("ornshm.lck belongs to user nobody (uid 65534) (1103)"));
}

TEST(Daemon, StartsAfterEveryProcessWasKilled) {
  TestInstance instance;
  instance.createIndex("DOCS");
  // The child is left in the worst state for a restart: a proxy open, an update in process and the
  // master lock held. It hangs, so none of these is given back in the regular way.
  ChildProcess user([&](Peer& parent) {
    const auto index = instance.open("DOCS");
    index->get_updateController().start();
    instance.tables().masterBase.lock();
    parent.notifyAndHang();
  });
  ASSERT_TRUE(user.await());

  instance.restart();
  EXPECT_EQ(user.wait(), 128 + SIGKILL);
  EXPECT_TRUE(instance.tables().pidTable.isEmpty());
  const auto index = instance.open("DOCS");
  // An update can start only if the claim of the killed one is gone. Cancelling it leaves the
  // index without a function in process.
  index->get_updateController().start();
  index->get_updateController().cancel();
}

// Each round lets start() run until a given file operation, kills it there, and then checks that
// an ordinary restart repairs whatever was left. The loop ends with the first start that gets
// through before its step is reached.
TEST(Daemon, StartSurvivesAKillAtEveryStepOfCompressingTheMasterFile) {
  TestInstance instance;
  instance.createIndex("KEPT");
  // Measured with KEPT as the only index, so it is the size that each later compression has to
  // come back to.
  const auto compressedSize = os::fileSize(instance / "ornmastr.dat");
  bool killed = true;
  int step = 0;
  for (; killed; ++step) {
    // Creating and deleting an index gives the next start something to compress; without it, later
    // rounds would have no such work to interrupt.
    instance.createIndex("GONE");
    instance.deleteIndex("GONE");
    instance.kill();
    killed = killedAtFileOperation(step, [&] { instance.start(); });
    instance.restart();
    EXPECT_THAT(instance.indexNames(), ElementsAre("KEPT")) << step;
    EXPECT_EQ(os::fileSize(instance / "ornmastr.dat"), compressedSize) << step;
    EXPECT_FALSE(os::exists(instance / "ornmastr.dat.new")) << step;
  }
  // The last round is the one without a kill, so a count above 3 means that at least three starts
  // were interrupted. Without this check the test would pass even if no kill ever happened.
  EXPECT_GT(step, 3);
}

TEST(Daemon, StartCachesTheIndexesNeverUsedAsFarAsThereIsRoom) {
  TestInstance instance("MaxMtEntries = 3");
  for (const char* name : {"USED", "B", "C", "D"}) instance.createIndex(name);
  {
    // A suspension is what writes the time of the last use to the file.
    const ShortPauses shortPauses;
    instance.open("USED");
    instance.open("USED")->suspendReadOnly();
  }
  instance.restart();
  // Three entries less the one for $$MSTR$$ leave room for two. USED has a time of last use and is
  // passed over, B and C fill the room, and D finds none.
  EXPECT_THAT(cachedNames(instance), ElementsAre("$$MSTR$$", "B", "C"));
  // The index of the file knows all four, cached or not, which is why USED can still be opened
  // below.
  EXPECT_EQ(instance.tables().fileIndex.numberOfElements(), 4);
  EXPECT_EQ(KOVMtEntryAccess::get_entry(1).get_workPath().view(), instance / "work/");
  EXPECT_EQ(instance.open("USED")->status(), IndexState::QueriesOnly);
}

TEST(Daemon, StartRefusesABadMasterFileAndLeavesItAlone) {
  TestInstance instance;
  instance.createIndex("A");
  instance.createIndex("B");
  // The instance has to be down before its master file is read and altered.
  instance.kill();
  const std::string path = instance / "ornmastr.dat";
  const Bytes good = readFile(path);
  const struct {
    const char* what;
    std::size_t offset;
    int error;
  } cases[] = {{"header frame", 0, 1002},
               {"eye-catcher", 9, 1004},
               {"version", 17, 1004},
               {"release", 19, 1004},
               {"frame of the first index", 29, 1002}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = good;
    // Flipping the lowest bit is enough to make the byte differ whatever it held, and the file
    // keeps its length.
    bad[c.offset] ^= 1;
    writeFile(path, bad);
    EXPECT_RAISES(instance.start(), c.error);
    EXPECT_EQ(readFile(path), bad);
  }
  // A missing file must be reported with its path and must not be replaced by an empty one, since
  // that would hide the loss of the whole catalog.
  os::removeFile(path);
  try {
    instance.start();
    ADD_FAILURE() << "started without a master file";
  } catch (const KOVException& error) {
    EXPECT_EQ(error.code(), Error::FileRead);
    EXPECT_THAT(error.inserts(), ElementsAre(path));
  }
  EXPECT_FALSE(os::exists(path));
  writeFile(path, good);
  {
    // The asterisk puts every program under the debugger, and the debugger does not exist, so the
    // daemon cannot be launched. The scope ends before the last start, which needs the variables
    // gone.
    const ScopedVariable debugger("ORNDBGPGM", instance / "no such program");
    const ScopedVariable everything("ORNDBGMOD", "*");
    EXPECT_RAISES(instance.start(), 1129);
  }
  // With the good file back, none of the refused starts may have left anything that hinders this
  // one.
  instance.start();
  EXPECT_THAT(instance.indexNames(), ElementsAre("A", "B"));
}

TEST(Daemon, AddsAdminSlotsAndReportsWhenItCannot) {
  const TestInstance instance("MaxMtEntries = 3");
  KOVMtBase& base = instance.tables().masterBase;
  // The master lock is held for all requests to the daemon in this test.
  const KOVLockGuard master(base, kPropagate);
  base.addAdminSlots(2);
  EXPECT_EQ(instance.tables().adminTable.numberOfElements(), 2);
  KOVOSMutexSem mutex;
  // The mutexes are named by slot number, so the second slot has one and the third, which was not
  // asked for, has none.
  EXPECT_EQ(mutex.open(KOVSharedKey(instance / "2", 'A')), os::kDone);
  EXPECT_EQ(mutex.open(KOVSharedKey(instance / "3", 'A')), os::kNotFound);

  // Two more would make four slots where MaxMtEntries is 3. The ping afterwards shows that the
  // daemon still answers after reporting the error.
  EXPECT_RAISES(base.addAdminSlots(2), 1102);
  base.askDaemon(KOV_DAEMON_PING);
}

TEST(Daemon, ALateReplyIsNotTakenForTheNextOne) {
  const TestInstance instance;
  KOVMtBase& base = instance.tables().masterBase;
  base.get_daemon().kill();
  // The child plays the daemon. It leaves the first request unanswered until the second has
  // arrived, so the late reply reaches an asker that is already waiting for another one.
  ChildProcess slowDaemon([&](Peer& parent) {
    const std::uint32_t first = base.awaitRequest();
    parent.notify();
    const std::uint32_t second = base.awaitRequest();
    base.reply(first);
    // Waits until the asker has taken the late reply off the semaphore. Only then is the error
    // set, so an asker that accepted the wrong reply would not see 1121.
    ASSERT_TRUE(eventually([&] { return base.get_semHandler().query(KOV_BASE_REPLY) == 0; }));
    base.set_daemonActionNumber(1121);
    base.set_daemonAction(KOV_DAEMON_ERROR);
    base.reply(second);
  });
  const KOVLockGuard master(base, kPropagate);
  {
    const ShortPauses shortPauses;
    EXPECT_RAISES(base.askDaemon(KOV_DAEMON_PING), 1061);
  }
  ASSERT_TRUE(slowDaemon.await());
  // Error 1121 belongs to the second reply alone, so raising it proves that the first was passed
  // over.
  EXPECT_RAISES(base.addAdminSlots(1), 1121);
  EXPECT_EQ(slowDaemon.wait(), 0);
}

TEST(Daemon, ASecondOneLeavesTheInstanceToTheFirst) {
  const TestInstance instance;
  const OsClProcess first = instance.tables().masterBase.get_daemon();
  OsClNewSyncProcess second(os::programPath("ornqzdem"));
  second.addArgument((instance / "ornsrv.ini").c_str());
  second.addArgument(instance.location().get_value());
  ASSERT_EQ(second.start(), 0);
  // The second program has been run on the same settings and location, but the shared tables must
  // still name the first one as the daemon.
  EXPECT_EQ(instance.tables().masterBase.get_daemon(), first);
  EXPECT_TRUE(KOVDaemon(instance.settings()).isRunning());
}

}  // namespace
}  // namespace orn::test
