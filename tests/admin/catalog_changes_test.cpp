// Creating, suspending, resuming and deleting indexes, also with kills and a failing disk.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <semaphore>
#include <thread>

#include "code/headers/admin/administration.h"
#include "code/headers/indexing/index_factory.h"
#include "code/headers/indexing/index_file_service.h"
#include "platform/os/shared_key.h"
#include "tests/support/file_faults.h"
#include "tests/support/instance.h"

namespace orn::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

KOVIndexInfo withModel(KOVIndexInfo info) {
  info.set_indexFlags(kDocumentModelFlag);
  return info;
}

// Takes the paths as they are, also relative ones and ones with a NUL inside, so that the checks
// of create are what a test meets.
KOVIndexInfo indexAt(std::string_view name, std::string_view data, std::string_view work) {
  KOVIndexInfo info{KOVIndexID(name)};
  info.set_dataPath(KOVLocation(data));
  info.set_workPath(KOVLocation(work));
  return info;
}

// Without looking the index up first, as TestInstance::deleteIndex does.
void deleteIndex(const TestInstance& instance, std::string_view name) {
  const auto files =
      KOVIndexFactory::getIndexFileService(instance.environment(), instance.infoFor(name));
  const ShortPauses shortPauses;
  instance.catalog().deleteIndex(KOVIndexID(name), *files);
}

// Nobody is registered, and no entry of the master cache is held. Slot 0 is the exception, with a
// standing count of 1. A use that was not given back would show here as a higher counter.
void expectNothingInUse(const TestInstance& instance) {
  EXPECT_TRUE(instance.tables().pidTable.isEmpty());
  const MasterCache& cache = instance.tables().masterCache;
  for (const auto& slot : cache.liveSlots()) {
    EXPECT_EQ(cache.elementAt(slot).get_accessCounter(), slot.slot() == 0 ? 1 : 0);
  }
}

TEST(CreateIndex, MakesTheFilesAndDeleteErasesThem) {
  const TestInstance instance;
  KOVIndexInfo info = withModel(instance.infoFor("DOCS", 7));
  info.set_title(KOVIdxTitle("Title", 850));
  KOVLibraryInfo library;
  library.set_id(KOVLibID("/documents"));
  library.set_serverLS(KOVLibraryService("server"));
  library.set_clientLS(KOVLibraryService("client"));
  instance.createIndex(info, library);

  const std::string data = instance / "DOCS/data/";
  EXPECT_THAT(filesIn(data),
              ElementsAre("ornadmtb.dat", "orndocin.dat", "ornmodel.ini", kTestModuleFile));
  EXPECT_THAT(filesIn(instance / "DOCS/scratch/"), ElementsAre("ornkeep.it"));
  EXPECT_EQ(readFile(data + "orndocin.dat"), hex("'ORNDOCIN' 0C00 000C 01 0010 04B8 177B FFFFFF"));
  EXPECT_EQ(readFile(data + "ornmodel.ini"), readFile(instance / "ornmodel.ini"));
  KOVIndexInfo stored;
  instance.open("DOCS")->fillIndexInfo(stored);
  EXPECT_EQ(stored.get_indexType(), 7);
  EXPECT_EQ(stored.get_title(), info.get_title());
  EXPECT_TRUE(stored.usesDocumentModel());
  EXPECT_EQ(instance.open("DOCS")->get_serverLS().view(), "server");
  EXPECT_EQ(instance.open("DOCS")->get_clientLS().view(), "client");

  // Two of these files go with the index although create has not made them, while notes.txt stays:
  // a delete erases by the names it knows and does not empty the directory.
  for (const char* name : {"orniq.dat", "orndocer.dat", "notes.txt"}) writeFile(data + name, "");
  instance.deleteIndex("DOCS");
  EXPECT_THAT(instance.fileServiceCalls(), ElementsAre("create", "delete"));
  EXPECT_THAT(filesIn(data), ElementsAre("notes.txt"));
  EXPECT_THAT(filesIn(instance / "DOCS/scratch/"), IsEmpty());
  // The one entry left is the standing one in slot 0.
  EXPECT_EQ(instance.tables().masterCache.numberOfElements(), 1);
  expectNothingInUse(instance);

  // The second index takes the same name and directories but another type, so anything left over
  // from the first would show in its files or its record.
  writeFile(instance / "orndocin.dat", hex("'ORNDOCIN' 0000"));
  instance.createIndex(withModel(instance.infoFor("DOCS", 2)));
  EXPECT_EQ(readFile(data + "orndocin.dat"), hex("'ORNDOCIN' 0C00 000C 01 0010 0352 177B FFFFFF"));
  EXPECT_EQ(instance.open("DOCS")->get_indexType(), 2) << "not the deleted index's admin record";
}

// The server name "files" is what makes the library id a folder of documents. With another server
// the same path is just an id.
KOVLibraryInfo folderLibrary(std::string_view folder) {
  KOVLibraryInfo library;
  library.set_serverLS(KOVLibraryService("files"));
  library.set_id(KOVLibID(folder));
  return library;
}

// A name of the form of this user's directories of shared objects, which nobody has.
std::string sharedObjectsDirectory() {
  // For user 1000 this is /dev/shm/orn.1000. followed by 32 times a, a dot and 32 zeros. The cases
  // cut off the first eight characters, "/dev/shm", to attach the rest to another spelling of that
  // directory.
  return "/dev/shm/orn." + std::to_string(geteuid()) + "." + std::string(32, 'a') + "." +
         std::string(32, '0');
}

TEST(CreateIndex, RefusesNamesAndPathsBeforeMakingAnything) {
  const TestInstance instance("MaxIndexEntries = 3");
  instance.createIndex("OLD");
  // Through the link, link/data and OLD/data are one directory, so a comparison of the path texts
  // alone would not find the conflict.
  ASSERT_EQ(symlink((instance / "OLD").c_str(), (instance / "link").c_str()), 0);
  const std::string data = instance / "new/data";
  const std::string work = instance / "new/scratch";
  const std::string documents = instance / "new/documents";
  // In these cases 116 stands for a name or path that is not acceptable in itself, 1010 for a name
  // already in use, 1011 for a directory that something else uses, and 1012 for one that collides
  // with documents, shared objects or the index's other directory. For example,
  // new//./scratch/../data comes down to new/data, which is the data directory of the same
  // request.
  const struct {
    KOVIndexInfo info;
    int error;
    KOVLibraryInfo library = {};
  } cases[] = {
      {indexAt("$$MSTR$$", data, work), 1013},
      {indexAt("", data, work), 116},
      {indexAt("A B", data, work), 116},
      {indexAt("A\tB", data, work), 116},
      {indexAt({"A\0B", 3}, data, work), 116},
      {indexAt("A\xFF", data, work), 116},
      {indexAt("A,B", data, work), 116},
      {indexAt("A'", data, work), 116},
      {indexAt("A/B", data, work), 116},
      {indexAt("..", data, work), 116},
      {indexAt("A..", data, work), 116},
      {indexAt("NEW", "", work), 116},
      {indexAt("NEW", data, "relative"), 116},
      {indexAt("NEW", data + '\0' + "x", work), 116},
      {indexAt("NEW", "/", work), 116},
      {indexAt("NEW", data, "/dev/shm"), 116},
      {indexAt("NEW", sharedObjectsDirectory(), work), 1012},
      {indexAt("NEW", data, "/dev//shm/x/.." + sharedObjectsDirectory().substr(8) + "/"), 1012},
      {indexAt("NEW", data, work), 116, folderLibrary("relative/documents")},
      {indexAt("NEW", data, instance / "new//./scratch/../data"), 1012},
      {indexAt("NEW", documents, work), 1012, folderLibrary(documents)},
      {indexAt("NEW", documents + "/below/data", work), 1012, folderLibrary(documents + "//")},
      {indexAt("NEW", data, work), 1012, folderLibrary(instance / "new")},
      {indexAt("OLD", data, work), 1010},
      {indexAt("NEW", instance / "OLD/scratch/../data", work), 1011},
      {indexAt("NEW", data, instance / "link/scratch"), 1011},
      {indexAt("NEW", instance / "OLD/scratch", work), 1011},
      {indexAt("NEW", data, instance / "link/data"), 1011},
      {indexAt("NEW", instance / "", work), 1011},
      {indexAt("NEW", data, instance / "work"), 1011},
  };
  for (const auto& c : cases) {
    EXPECT_RAISES(instance.createIndex(c.info, c.library), c.error) << " case " << &c - cases;
    // Neither directory may have been made by the time of the refusal, so the checks have to work
    // on paths that do not exist yet.
    EXPECT_FALSE(os::exists(instance / "new"));
  }

  // Letters outside ASCII are allowed in UTF-8, and so is a dot inside a name, whereas the lone
  // byte FF and the names ending in two dots were refused above.
  instance.createIndex(indexAt("B\xC3\xBC-1", instance / "indexes/B/data", instance / "second"));
  instance.createIndex(indexAt("a.b", data, work), folderLibrary(documents));
  // OLD and the two new indexes reach the limit of 3. The master cache counts 4 because of its
  // standing entry.
  EXPECT_RAISES(instance.createIndex("THIRD"), 1016);
  EXPECT_EQ(instance.tables().masterCache.numberOfElements(), 4);
}

// Whatever lies in the folder of an index of the files library is queued and found as its
// documents, so no index may keep its files there.
TEST(CreateIndex, RefusesIndexFilesAmongTheDocumentsOfAnyIndex) {
  const TestInstance instance;
  const std::string folder = instance / "A/documents";
  // The document has to stay the only file in the folder through all the refusals, which shows
  // that nothing was made there even for a moment that left traces.
  writeFile(folder + "/document", "a document");
  instance.createIndex(instance.infoFor("A"), folderLibrary(folder));
  // This library also has a path as its id, but its server is not the files library, so the folder
  // is not protected as long as the admin file of S can be read.
  KOVLibraryInfo otherLibrary;
  otherLibrary.set_serverLS(KOVLibraryService("server"));
  otherLibrary.set_id(KOVLibID(instance / "S/documents/"));
  instance.createIndex(instance.infoFor("S"), otherLibrary);
  ASSERT_EQ(symlink(folder.c_str(), (instance / "link").c_str()), 0);

  const std::string data = instance / "new/data";
  const std::string work = instance / "new/scratch";
  const struct {
    KOVIndexInfo info;
    KOVLibraryInfo library = {};
  } cases[] = {
      // A directory of the new index in another's folder.
      {indexAt("NEW", folder, work)},
      {indexAt("NEW", folder + "/data", work), folderLibrary(instance / "new/documents")},
      {indexAt("NEW", data, folder + "/below/scratch")},
      {indexAt("NEW", instance / "link/data", work)},
      // A directory of another index, of whatever library, in the new index's folder.
      {indexAt("NEW", data, work), folderLibrary(instance / "A")},
      {indexAt("NEW", data, work), folderLibrary(instance / "S/data/")},
      {indexAt("NEW", data, work), folderLibrary(instance / "link/../../S")},
      // Its own work directory in its own folder.
      {indexAt("NEW", data, instance / "new/documents/scratch"),
       folderLibrary(instance / "new/documents")},
  };
  for (const auto& c : cases) {
    EXPECT_RAISES(instance.createIndex(c.info, c.library), 1012) << " case " << &c - cases;
    EXPECT_FALSE(os::exists(instance / "new"));
    EXPECT_THAT(filesIn(folder), ElementsAre("document"));
  }

  // The library id of another library names no documents, unless its admin file cannot say so.
  instance.createIndex(indexAt("IN_S", instance / "S/documents/data", work));
  // With the record unreadable, create cannot tell which library S has and treats the id as a
  // folder. NEW also asks for the work directory that IN_S has by now, yet the answer is 1012 and
  // not 1011.
  writeFile(instance / "S/data/ornadmtb.dat", "damaged");
  EXPECT_RAISES(instance.createIndex(indexAt("NEW", instance / "S/documents/new", work)), 1012);
}

// Where the objects are that this process shares with the rest of its instance.
std::string ownSharedObjectsDirectory() {
  // Finds the directory through the open descriptors of this process: each entry is a link to the
  // opened object, whose parent is the directory looked for.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // A descriptor may be closed between the listing and the reading of its link. The error code
    // keeps that from throwing, and the entry is passed over.
    std::error_code error;
    const std::filesystem::path directory = read_symlink(entry.path(), error).parent_path();
    if (!error && directory.parent_path() == "/dev/shm" &&
        os::isSharedObjectsDirectoryName(directory.filename().native())) {
      return directory;
    }
  }
  // Callers have to check for the empty result, since a path built from it would name something
  // else.
  return "";
}

// One tree seen through two mounts is one: the second mount leads among the same documents, and to
// the same shared objects.
TEST(CreateIndex, KnowsADirectoryThroughEveryMountOfIt) {
  const TestInstance instance;
  const std::string folder = instance / "P/documents";
  writeFile(folder + "/document", "a document");
  instance.createIndex(instance.infoFor("P"), folderLibrary(folder));
  instance.createIndex("A");
  const std::string objects = ownSharedObjectsDirectory();
  // An empty path would make the mount below meaningless, so the test stops here.
  ASSERT_FALSE(objects.empty());

  const bool mounted = inOwnMountNamespace([&] {
    // The mounts give a second path to the documents of P, to the home of A, to the root of the
    // shared objects and to this instance's own objects. No link is involved, so resolving links
    // does not reveal that the directories are the same.
    bindMount(folder, instance / "mnt/p");
    bindMount(instance / "A", instance / "mnt/a");
    bindMount(os::kSharedObjectsRoot, instance / "mnt/shm");
    bindMount(objects, instance / "mnt/objects");
    const std::string data = instance / "new/data";
    const std::string work = instance / "new/scratch";
    const struct {
      KOVIndexInfo info;
      int error;
      KOVLibraryInfo library = {};
    } cases[] = {
        {indexAt("NEW", instance / "mnt/p/new.data", work), 1012},
        {indexAt("NEW", data, instance / "mnt/p"), 1012},
        {indexAt("NEW", data, work), 1012, folderLibrary(instance / "mnt/a")},
        {indexAt("NEW", instance / "mnt/shm", work), 116},
        {indexAt("NEW", data, instance / "mnt/shm" + sharedObjectsDirectory().substr(8)), 1012},
        {indexAt("NEW", instance / "mnt/objects", work), 1012},
    };
    // The answers are the ones that the direct paths get: 116 for the root of the shared objects
    // and 1012 for a directory below it or for documents.
    for (const auto& c : cases) {
      EXPECT_RAISES(instance.createIndex(c.info, c.library), c.error) << " case " << &c - cases;
      EXPECT_FALSE(os::exists(instance / "new"));
      EXPECT_THAT(filesIn(folder), ElementsAre("document"));
    }
  });
  // Making a mount namespace needs a right that the process may not have. Without it nothing has
  // been checked, so the test is skipped and not passed.
  if (!mounted) GTEST_SKIP() << "this process may not make a mount namespace of its own";
  EXPECT_EQ(instance.indexNames(), (std::vector<std::string>{"P", "A"}));
}

// Whether another index's library names a folder of documents, create learns from its admin file,
// which it only reads.
TEST(CreateIndex, ReadsAnotherIndexsAdminFileThatCannotBeWritten) {
  const TestInstance instance;
  KOVLibraryInfo library;
  library.set_serverLS(KOVLibraryService("server"));
  library.set_id(KOVLibID(instance / "S/documents/"));
  instance.createIndex(instance.infoFor("S"), library);
  const std::string adminFile = instance / "S/data/ornadmtb.dat";
  // Mode 0444 lets the file be opened for reading only, so a create that asked for write access
  // would fail here for an ordinary user.
  ASSERT_EQ(chmod(adminFile.c_str(), 0444), 0);
  const auto create = [&] {
    instance.createIndex(indexAt("IN_S", instance / "S/documents/data", instance / "IN_S"));
  };

  // An ordinary user is stopped by the mode itself. For root the directory is mounted onto itself
  // read-only, which refuses writing whatever the mode says.
  if (geteuid() != 0) {
    create();
  } else if (!inOwnMountNamespace([&] {
               // Root may write to any file that a mode closes.
               bindMount(instance / "S/data", instance / "S/data", true);
               create();
             })) {
    GTEST_SKIP() << "this process may not make a mount namespace of its own";
  }
  EXPECT_EQ(instance.indexNames(), (std::vector<std::string>{"S", "IN_S"}));
}

// The homes that the client makes in the instance are no documents of a folder above it: whoever
// walks the folder leaves the instance's own files out.
TEST(CreateIndex, TheHomesInTheInstanceAreNoDocuments) {
  const TestInstance instance;
  const auto home = [&](std::string_view name) {
    return instance / "indexes/" + std::string(name);
  };
  // The folder is the parent of the instance directory, so by its path alone everything in the
  // instance would lie among the documents.
  const KOVLibraryInfo above = folderLibrary(instance / "..");
  instance.createIndex(indexAt("B", home("B/data"), home("B/work")), above);
  instance.createIndex(indexAt("C", home("C/data"), home("C/work")), above);

  // Only the homes below indexes are left out. D/work lies directly in the instance, hence in the
  // index's own folder.
  EXPECT_RAISES(instance.createIndex(indexAt("D", home("D/data"), instance / "D/work"), above),
                1012);
  // This index has no folder itself, but its data directory lies in the one of B and C.
  EXPECT_RAISES(instance.createIndex(indexAt("D", instance / "D/data", home("D/work"))), 1012);
  // Here it is the other way round: the home of B is named as the folder, and B's own files would
  // become documents.
  EXPECT_RAISES(
      instance.createIndex(indexAt("D", home("D/data"), home("D/work")), folderLibrary(home("B"))),
      1012);
  EXPECT_EQ(instance.indexNames(), (std::vector<std::string>{"B", "C"}));
}

TEST(CreateIndex, AFailureErasesOnlyWhatItMade) {
  const TestInstance instance;
  // Taken before the first attempt, because the data directory asked for is the instance's own and
  // a careless clean-up would erase the instance's files.
  const auto instanceFiles = filesIn(instance / "");
  EXPECT_RAISES(instance.createIndex(indexAt("NEW", instance / "", instance / "work")), 1011);
  EXPECT_EQ(filesIn(instance / ""), instanceFiles);
  EXPECT_THAT(filesIn(instance / "work"), IsEmpty());

  // Files that were there before the attempt must survive it, the one that is in the way as well
  // as the one that create does not look at.
  writeFile(instance / "NEW/data/ornmodel.ini", "someone's");
  writeFile(instance / "NEW/data/orniq.dat", "someone's");
  EXPECT_RAISES(instance.createIndex(withModel(instance.infoFor("NEW"))), 1011);
  // Without the model in the instance there is nothing to copy, which is reported as 1904 although
  // the copy's name is still taken.
  os::removeFile(instance / "ornmodel.ini");
  EXPECT_RAISES(instance.createIndex(withModel(instance.infoFor("NEW"))), 1904);
  // This time the work directory has the obstacle, and the data directory must end up with the two
  // files it had, without an admin file of the failed index.
  writeFile(instance / "NEW/scratch/ornkeep.it", "");
  EXPECT_RAISES(instance.createIndex("NEW"), 1011);

  EXPECT_THAT(filesIn(instance / "NEW/data"), ElementsAre("orniq.dat", "ornmodel.ini"));
  EXPECT_THAT(filesIn(instance / "NEW/scratch"), ElementsAre("ornkeep.it"));
  EXPECT_EQ(instance.tables().masterCache.numberOfElements(), 1);
  // The directories of the failed attempts must be released too, or the later attempts with the
  // same paths would be refused.
  EXPECT_TRUE(instance.tables().fileIndex.isEmpty());
}

TEST(CreateIndex, ReportsEveryFailureOfTheDiskAndCanBeRepeated) {
  TestInstance instance;
  int step = 0;
  for (bool failed = true; failed; ++step) {
    const std::string name = std::to_string(step);
    const KOVIndexInfo info = withModel(instance.infoFor(name));
    int error = 0;
    int operations = 0;
    {
      // The operation whose number equals the step fails, and the count goes on. The faults end
      // with this block, so the repetition below meets a working disk.
      const FileFaults faults([&](auto, auto) { return operations++ == step ? ENOSPC : 0; });
      error = errorOf([&] { instance.createIndex(info); });
    }
    // Step 3 has been hit only if at least four operations were counted. Once the count stays at
    // or below the step, create has run through undisturbed.
    failed = operations > step;
    // The two must agree in both directions: a hit that raises no error would be a failure that
    // create has swallowed.
    ASSERT_EQ(error != 0, failed) << step;
    EXPECT_EQ(std::ranges::count(instance.indexNames(), name), failed ? 0 : 1) << step;
    // The same name and the same directories are used again, so the failed attempt must have left
    // no entry, reservation or file in the way.
    if (failed) instance.createIndex(info);
    EXPECT_TRUE(instance.open(name)->testIndexFlag(0));
  }
  // Keeps the test from passing without having tried anything, which would happen if the
  // operations no longer went through the hook.
  EXPECT_GT(step, 20);
  instance.restart();
  // Each round has left one index, made at once or on the second try, and all of them must have
  // reached the file.
  EXPECT_EQ(instance.indexNames().size(), step);
}

// The parameter says whether the whole instance is restarted after the kill.
class KilledAtEveryStep : public testing::TestWithParam<bool> {
 protected:
  // Each round has directories of its own, since those of a half-made index stay guarded.
  void createVictim(int round) const {
    const std::string home = instance_ / std::to_string(round);
    instance_.createIndex(withModel(indexAt("VICTIM", home + "/data", home + "/scratch")));
  }

  // The index is there and works, or it is gone and its name is free. Leaves it gone.
  bool expectWholeOrGone(int round) {
    if (GetParam()) instance_.restart();
    // The listing decides which of the two outcomes is checked, so a half-made index fails here
    // either way: listed but not usable, or not listed and still in the way.
    const bool listed = std::ranges::count(instance_.indexNames(), "VICTIM") == 1;
    if (!listed) {
      EXPECT_RAISES(instance_.open("VICTIM"), 1017);
      // Turns round 0 into -1 and round 4 into -5, so that these directories never meet those of a
      // later round.
      createVictim(-round - 1);
    }
    // A delete that was killed may have left its suspension behind, so the index is resumed before
    // it is used and deleted.
    instance_.open("VICTIM")->resume();
    EXPECT_TRUE(instance_.open("VICTIM")->testIndexFlag(0));
    instance_.deleteIndex("VICTIM");
    EXPECT_TRUE(instance_.tables().fileIndex.isEmpty());
    expectNothingInUse(instance_);
    return listed;
  }

  // The limits are tight on purpose: there is room for one index beside the standing entry of the
  // master cache, and for two indexes in all. Entries lost by a kill would add up and soon make a
  // round fail.
  TestInstance instance_{"MaxMtEntries = 2\nMaxIndexEntries = 2"};
};

TEST_P(KilledAtEveryStep, Create) {
  std::set<bool> outcomes;
  for (int step = 0; killedAtFileOperation(step, [&] { createVictim(step); }); ++step) {
    SCOPED_TRACE(step);
    outcomes.insert(expectWholeOrGone(step));
  }
  // Both outcomes must have occurred. If one were missing, the kills would all have fallen on the
  // same side of the moment at which the index comes into being.
  EXPECT_THAT(outcomes, ElementsAre(false, true));
}

TEST_P(KilledAtEveryStep, Delete) {
  std::set<bool> outcomes;
  for (int step = 0;; ++step) {
    SCOPED_TRACE(step);
    // Each round needs a new index, since the check after a kill leaves none. The round that is
    // not killed has deleted its index and ends the loop.
    createVictim(step);
    if (!killedAtFileOperation(step, [&] { instance_.deleteIndex("VICTIM"); })) break;
    outcomes.insert(expectWholeOrGone(step));
  }
  EXPECT_THAT(outcomes, ElementsAre(false, true));
}

INSTANTIATE_TEST_SUITE_P(Catalog, KilledAtEveryStep, testing::Bool(), [](const auto& restarted) {
  return restarted.param ? "ThenRestarted" : "InstanceStaysUp";
});

TEST(SuspendIndex, KillsTheRightProcessesAndLastsUntilResumed) {
  TestInstance instance;
  instance.createIndex("DOCS");
  instance.createIndex("OTHER");
  const auto user = [&](const char* name, KOV_PROCESS_TYPE type) {
    // The name and the type are captured by value because the returned function outlives this call
    // and its parameters.
    return [&instance, name, type](Peer& parent) {
      // A background user has to be announced before it opens the index. The open takes over the
      // announced row and does not add a second one.
      if (type == KOV_BACKGROUND) instance.catalog().prepareBackgroundProxy(KOVIndexID(name));
      const auto index = instance.open(name, type);
      parent.notifyAndHang();
    };
  };
  ChildProcess background(user("DOCS", KOV_BACKGROUND));
  ChildProcess foreground(user("DOCS", KOV_FOREGROUND));
  ChildProcess bystander(user("OTHER", KOV_BACKGROUND));
  ASSERT_TRUE(background.await() && foreground.await() && bystander.await());
  {
    const ShortPauses shortPauses;
    const auto index = instance.open("DOCS");
    index->suspendReadOnly();
    // The child ended by signal 9, so wait gives 128 + 9 = 137. A child that ended by itself would
    // give another value.
    EXPECT_EQ(background.wait(), 128 + SIGKILL);
    EXPECT_TRUE(OsClProcess(foreground.pid()).isAlive());
    EXPECT_RAISES(index->suspendReadOnly(), 1047);
    EXPECT_RAISES(index->prepareBackgroundProxy(), 1039);

    // Now the foreground users go as well, except the process that asks: the test has the index
    // open itself and lives on.
    index->suspend();
    EXPECT_EQ(foreground.wait(), 128 + SIGKILL);
    EXPECT_TRUE(OsClProcess(bystander.pid()).isAlive());
    EXPECT_RAISES(index->suspend(), 1048);
    EXPECT_RAISES(index->suspendReadOnly(), 1048);
    // The two rows are the test's own and the bystander's. Those of the killed processes have been
    // removed, and so have their uses of the entry, whose counter is down to the test's 1.
    EXPECT_EQ(instance.tables().pidTable.numberOfElements(), 2);
    EXPECT_EQ(KOVMtEntryAccess::get_entry(index->get_position()).get_accessCounter(), 1);
  }
  // The suspension has to come from the file here, as does the resumed state after the second
  // restart.
  instance.restart();
  EXPECT_EQ(instance.open("DOCS")->status(), IndexState::Suspended);
  instance.open("DOCS")->resume();
  instance.restart();
  EXPECT_EQ(instance.open("DOCS")->status(), IndexState::Active);
}

TEST(SuspendIndex, AStatusThatCannotBeWrittenIsNotTakenOn) {
  const TestInstance instance;
  instance.createIndex("DOCS");
  const ShortPauses shortPauses;
  const auto index = instance.open("DOCS");
  index->suspendReadOnly();

  const FileFaults faults(os::FileOperation::Write, "ornmastr.dat");
  // The file is written before the status in memory changes. Otherwise a failure would leave the
  // users with a status that is lost at the next restart.
  EXPECT_RAISES(index->suspend(), 1003);
  EXPECT_RAISES(index->resume(), 1003);
  EXPECT_EQ(index->status(), IndexState::QueriesOnly);
}

TEST(SuspendIndex, NeverWritesTheStoppingStatusToTheFile) {
  TestInstance instance;
  instance.createIndex("DOCS");
  ChildProcess suspender([&](Peer&) {
    // The pause must last long enough for the test to see the new status and change it while the
    // suspender is still waiting.
    const ScopedVariable scale("ORN_TIME_SCALE", "0.1");
    instance.open("DOCS")->suspend();
  });
  KOVShMtEntry& entry = KOVMtEntryAccess::get_entry(2);
  ASSERT_TRUE(eventually([&] { return entry.get_indexStatus() == KOVSUSPENDED; }));
  // Puts the stopping status into the shared entry while the suspension is under way. If the
  // suspender now wrote what it finds in memory, the index would come up as stopping after the
  // restart.
  entry.set_indexStatus(KOVSTOPPING);
  EXPECT_EQ(suspender.wait(), 0);
  instance.restart();
  EXPECT_EQ(instance.open("DOCS")->status(), IndexState::Suspended);
}

// A clear and a delete run on two tasks of one process. The operator resumes the index in the
// middle of the clear, and the delete suspends it again: the end of the clear leaves the delete's
// suspension alone.
TEST(SuspendIndex, OneThatLastsUntilDoneIsEndedByItsMakerOnly) {
  const TestInstance instance;
  instance.createIndex("DOCS");
  const ShortPauses shortPauses;
  const auto clear = instance.open("DOCS");
  // Leaves the suspension with the mark of this maker. The resume ends it, and the mark that the
  // proxy still holds is then out of date.
  clear->suspendUntilDone();
  clear->resume();

  std::binary_semaphore suspended(0);
  std::binary_semaphore clearEnded(0);
  std::jthread deletion([&] {
    const auto index = instance.open("DOCS");
    index->suspendUntilDone();
    suspended.release();
    // Holds the delete back until the test has looked at the status. Without it the delete could
    // end its own suspension first, and the check would prove nothing.
    clearEnded.acquire();
    EXPECT_TRUE(index->isSuspended());
    index->endOwnSuspension();
  });
  suspended.acquire();
  clear->endOwnSuspension();
  EXPECT_TRUE(clear->isSuspended());
  clearEnded.release();
  deletion.join();
  EXPECT_EQ(clear->status(), IndexState::Active);
}

// The operator suspends the index to queries only, and a clear suspends it wholly while the
// operator's grace lasts. Once the clear is over, the operator's suspension is in force.
TEST(SuspendIndex, AnOperatorsSuspensionOvertakenByAClearOutlastsIt) {
  TestInstance instance;
  instance.createIndex("DOCS");
  {
    const ScopedVariable scale("ORN_TIME_SCALE", "0.2");
    const auto clear = instance.open("DOCS");
    std::jthread operatorTask([&] { instance.open("DOCS")->suspendReadOnly(); });
    // The operator's status can be seen before the grace is over. The clear has to start in that
    // time, so the pauses are scaled down less than they could be.
    ASSERT_TRUE(eventually([&] { return clear->status() == IndexState::QueriesOnly; }));
    clear->suspendUntilDone();
    // The operator's call must have returned before the clear ends, so that the two overlap and
    // the clear is the last to finish.
    operatorTask.join();
    clear->endOwnSuspension();
    EXPECT_EQ(clear->status(), IndexState::QueriesOnly);
  }
  // The operator's suspension has to be in the file too, not only in memory.
  instance.restart();
  EXPECT_EQ(instance.open("DOCS")->status(), IndexState::QueriesOnly);
}

// A clear whose end failed leaves its suspension in place, and the process attaches to the
// instance anew. A later clear that is refused for that suspension does not end it.
TEST(SuspendIndex, AMarkIsNeverGivenTwiceInTheLifeOfAProcess) {
  const TestInstance instance;
  instance.createIndex("DOCS");
  const ShortPauses shortPauses;
  instance.open("DOCS")->suspendUntilDone();
  // The environment of the process is thrown away and built again. If the marks began anew with
  // it, the next one could equal the mark of the suspension that is still there.
  KOVQZEnvironment::deleteInstance();
  KOVQZEnvironment::instance(instance.location()).init();

  const auto clear = instance.open("DOCS");
  EXPECT_RAISES(clear->suspendUntilDone(), 1048);
  // The refused call has made no suspension, so there is none for this proxy to end.
  clear->endOwnSuspension();
  EXPECT_TRUE(clear->isSuspended());
}

// A killed clear leaves its suspension in the master cache. Whoever asks for the state of the index
// then is told the one that it had before, which the operator had made queries only.
TEST(SuspendIndex, OneWhoseMakerWasKilledIsNotReported) {
  const TestInstance instance;
  instance.createIndex("DOCS");
  {
    const ShortPauses shortPauses;
    instance.open("DOCS")->suspendReadOnly();
  }
  ChildProcess clear([&](Peer& parent) {
    const ShortPauses shortPauses;
    const auto index = instance.open("DOCS");
    index->suspendUntilDone();
    parent.notifyAndHang();
  });
  ASSERT_TRUE(clear.await());
  // This object is made while the clear is alive and is asked both times, so the second answer
  // must come from a new look at the maker and not from a remembered status.
  KOVAdministration administration(instance.environment(), KOVIndexID("DOCS"));
  EXPECT_EQ(administration.status(), IndexState::Suspended);
  clear.kill();
  // Nobody has resumed the index or repaired its entry in between. The death of the maker alone
  // changes the answer.
  EXPECT_EQ(administration.status(), IndexState::QueriesOnly);
}

TEST(DeleteIndex, ARefusalGivesBackItsUse) {
  // The master cache has room for its standing entry and one index. While DOCS is open there is no
  // slot for COLD, and its delete is refused with 1042.
  const TestInstance instance("MaxMtEntries = 2");
  instance.createIndex("COLD");
  instance.createIndex("DOCS");
  EXPECT_RAISES(deleteIndex(instance, "$$MSTR$$"), 1013);
  EXPECT_RAISES(deleteIndex(instance, "NONE"), 1041);
  {
    const ShortPauses shortPauses;
    const auto index = instance.open("DOCS");
    EXPECT_RAISES(deleteIndex(instance, "COLD"), 1042);
    index->suspend();
  }
  // A delete does not take over a suspension that somebody else has made, and an index suspended
  // wholly is refused. One suspended to queries only can be deleted, as the next test shows.
  EXPECT_RAISES(deleteIndex(instance, "DOCS"), 1048);
  expectNothingInUse(instance);
}

// Until the record is gone, a delete that fails gives the index back the status that it had, and
// may be tried again. First the record cannot be read, then its removal cannot be written.
TEST(DeleteIndex, AFailureBeforeTheRecordIsGoneEndsItsSuspension) {
  const TestInstance instance;
  instance.createIndex("DOCS");
  {
    const ShortPauses shortPauses;
    // A status other than active, so that giving back the old status can be told from simply
    // resuming the index.
    instance.open("DOCS")->suspendReadOnly();
  }
  const auto expectAsBefore = [&] {
    EXPECT_EQ(instance.open("DOCS")->status(), IndexState::QueriesOnly);
    expectNothingInUse(instance);
  };
  const std::string master = instance / "ornmastr.dat";
  const Bytes intact = readFile(master);
  // One byte less is enough to make the record unreadable, and the delete stops before it has
  // changed anything.
  writeFile(master, ByteView(intact).first(intact.size() - 1));
  EXPECT_RAISES(deleteIndex(instance, "DOCS"), 1002);
  writeFile(master, intact);
  expectAsBefore();
  {
    const FileFaults faults(os::FileOperation::Write, "ornmastr.dat");
    EXPECT_RAISES(deleteIndex(instance, "DOCS"), 1003);
  }
  expectAsBefore();
  deleteIndex(instance, "DOCS");
  EXPECT_THAT(instance.indexNames(), IsEmpty());
}

// A removal whose write may have reached the file, and whose record cannot be read back either,
// may have deleted the index. So it stays suspended until the operator resumes it.
TEST(DeleteIndex, ARemovalWhoseOutcomeIsUnknownKeepsItsSuspension) {
  TestInstance instance;
  instance.createIndex("DOCS");
  {
    const ShortPauses shortPauses;
    instance.open("DOCS")->suspendReadOnly();
  }
  const std::string master = instance / "ornmastr.dat";
  const Bytes intact = readFile(master);
  Bytes removed;
  {
    // The removal's mark is written, and then the record is cut short.
    const FileFaults faults([&](os::FileOperation operation, std::string_view path) {
      // Lets everything through up to the synchronization of the master file. At that moment the
      // removal is already written but not yet confirmed.
      if (operation != os::FileOperation::Sync || !path.ends_with("ornmastr.dat")) return 0;
      // Keeps the file with the removal's mark for later, before it is cut by one byte so that
      // reading it back fails too.
      removed = readFile(master);
      std::filesystem::resize_file(master, removed.size() - 1);
      return EIO;
    });
    EXPECT_RAISES(deleteIndex(instance, "DOCS"), 1002);
  }
  KOVAdministration administration(instance.environment(), KOVIndexID("DOCS"));
  EXPECT_EQ(administration.status(), IndexState::Suspended);
  // The suspension that was kept refuses a second delete, so the operator has to decide first.
  EXPECT_RAISES(deleteIndex(instance, "DOCS"), 1048);
  expectNothingInUse(instance);

  // The disk is mended, and keeps the mark. The resume gives the index back all the same.
  ASSERT_NE(removed, intact);
  writeFile(master, removed);
  // The record on disk still has the mark, and the restart shows that the resume has replaced it
  // there: the index comes back active, not in the queries only that it had before the delete.
  administration.resume();
  instance.restart();
  EXPECT_EQ(KOVAdministration(instance.environment(), KOVIndexID("DOCS")).status(),
            IndexState::Active);
  deleteIndex(instance, "DOCS");
  EXPECT_THAT(instance.indexNames(), IsEmpty());
}

TEST(DeleteIndex, EndsTheBackgroundProgramEvenIfTheIndexWasResumedMeanwhile) {
  const TestInstance instance;
  instance.createIndex("DOCS");
  ChildProcess background([&](Peer& parent) {
    instance.catalog().prepareBackgroundProxy(KOVIndexID("DOCS"));
    const auto index = instance.open("DOCS", KOV_BACKGROUND);
    parent.notify();
    // The program undoes the delete's suspension from within, so a delete that relied on the
    // status would leave it running.
    if (eventually([&] { return index->isSuspended(); })) index->resume();
    parent.notifyAndHang();
  });
  ASSERT_TRUE(background.await());

  // Gives the background program time to notice the suspension and resume the index. The helper
  // above would shorten the pauses, so the catalog is called directly.
  const ScopedVariable scale("ORN_TIME_SCALE", "0.1");
  const auto files =
      KOVIndexFactory::getIndexFileService(instance.environment(), KOVIndexID("DOCS"));
  instance.catalog().deleteIndex(KOVIndexID("DOCS"), *files);
  EXPECT_FALSE(OsClProcess(background.pid()).isAlive());
  expectNothingInUse(instance);
}

TEST(DeleteIndex, AHandleThatIsStillOpenNeverReachesAnotherIndex) {
  const TestInstance instance;
  instance.createIndex("DOCS");
  // This use keeps the old entry occupied through the delete, so the new index of the same name
  // must get another position.
  auto stale = instance.open("DOCS");
  instance.deleteIndex("DOCS");
  instance.createIndex(indexAt("DOCS", instance / "second/data", instance / "second/scratch"));
  const auto fresh = instance.open("DOCS");

  EXPECT_NE(fresh->get_position(), stale->get_position());
  // The name leads to an index again, but the handle belongs to the deleted one and has to fail
  // instead of answering for its successor.
  EXPECT_RAISES(stale->get_indexType(), 1044);
  EXPECT_RAISES(stale->resume(), 1018);
  // The late release must go to the old entry, which then disappears. The counter of the new index
  // stays at its own 1.
  stale.reset();
  EXPECT_EQ(instance.tables().masterCache.numberOfElements(), 2);
  EXPECT_EQ(KOVMtEntryAccess::get_entry(fresh->get_position()).get_accessCounter(), 1);
}

TEST(FileService, IsChosenByTheTypeOfTheIndex) {
  const TestModule word;
  const TestModule ngram;
  const TestInstance instance({}, {&word, &ngram});
  // The addresses are compared because the two modules are of one type and can be told apart by
  // identity only.
  for (const KOVIndexType type : {1, 2, 3, 4, 7}) EXPECT_EQ(&indexModuleFor(type), &word);
  for (const KOVIndexType type : {5, 6}) EXPECT_EQ(&indexModuleFor(type), &ngram);
  for (const KOVIndexType type : {0, 8}) EXPECT_RAISES(instance.createIndex("BAD", type), 1106);

  instance.createIndex("GRAMS", 6);
  // Takes the module for types 5 and 6 away. An index of type 6 that was created before can then
  // not be deleted, since nobody could erase its files.
  registerIndexModules({.word = &word});
  EXPECT_RAISES(instance.deleteIndex("GRAMS"), 1106);
}

TEST(FileService, ErasesFilesByNameOrByPrefix) {
  const TempDirectory directory;
  for (const char* name : {"a", "ornadmtb.dat", "ornexin", "ORNBIG", "other", "orndir/x"}) {
    writeFile(directory / name, "");
  }
  constexpr std::string_view kNames[] = {"missing", "a", "orndir"};
  // The first failure is reported and does not stop the rest: "a" is erased after "missing" was
  // not found, and the later failure on the directory does not replace ENOENT.
  EXPECT_EQ(KOVIndexFileService::eraseFiles(directory.location(), kNames), ENOENT);
  constexpr std::string_view kKeep[] = {"ornadmtb.dat"};
  // Erases by the prefix in small letters and spares the names to keep: ornexin goes, ORNBIG and
  // "other" stay, and a directory with the prefix is left alone and reported.
  EXPECT_EQ(KOVIndexFileService::eraseWorkFiles(directory.location(), kKeep), EISDIR);
  EXPECT_THAT(filesIn(directory.path()), ElementsAre("ORNBIG", "ornadmtb.dat", "orndir", "other"));
  // A directory that does not exist has nothing to erase and counts as success, so an erasure can
  // be repeated.
  EXPECT_EQ(KOVIndexFileService::eraseWorkFiles(KOVLocation(directory / "none"), kKeep), 0);
}

}  // namespace
}  // namespace orn::test
