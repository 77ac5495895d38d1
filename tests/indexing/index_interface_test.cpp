// The index handle, and what the index object does besides updating.
#include <csignal>
#include <map>
#include <thread>

#include "code/headers/admin/admin_file.h"
#include "code/headers/admin/clean_controller.h"
#include "code/headers/admin/document_input_table.h"
#include "code/headers/admin/queue_controller.h"
#include "code/headers/admin/shared_tables.h"
#include "code/headers/runtime/index_semaphores.h"
#include "indexing/queue/scheduled_requests.h"
#include "platform/documents/document_model.h"
#include "tests/indexing/pipeline_fixture.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using enum DocumentStatus;
using Status = ReportedStatus;

class IndexObject : public PipelineFixture {
 protected:
  std::int32_t whyUnavailable() const {
    std::int32_t reason = 0;
    const bool available = index()->isAvailable(reason);
    EXPECT_EQ(available, reason == 0);
    return reason;
  }
  void clear() const {
    const auto clearing = index();
    const ShortPauses shortPauses;
    clearing->clear();
  }
  void suspend() const {
    const ShortPauses shortPauses;
    state()->suspend();
  }
};

TEST_F(IndexObject, SaysWhyItCannotBeSearched) {
  EXPECT_RAISES(KOVSrchIndex(instance.environment(), KOVIndexID("OTHER"), KOV_FOREGROUND), 1017);
  EXPECT_EQ(whyUnavailable(), 1036);
  add({"a"});
  update();
  EXPECT_EQ(whyUnavailable(), 0);
  change(KOVFCT_SEARCH, &KOVFunctionStatus::disable);
  EXPECT_EQ(whyUnavailable(), 1030);
  suspend();
  EXPECT_EQ(whyUnavailable(), 113);
  EXPECT_RAISES(index()->getIndexType(), 1040);
}

TEST_F(IndexObject, LoadsTheModelThatItsRulesName) {
  EXPECT_EQ(index()->get_documentModel(), nullptr);
  KOVIndexInfo withModel = instance.infoFor("MODEL");
  withModel.set_indexFlags(kDocumentModelFlag);
  KOVIndexInterface::createPhysical(instance.environment(), withModel, library.info());
  const auto modelName = [&] {
    return KOVSrchIndex(instance.environment(), withModel.get_indexID(), KOV_FOREGROUND)
        .get_documentModel()
        ->name();
  };
  EXPECT_EQ(modelName(), "");
  KOVDocumentInputTable(withModel.get_dataPath())
      .setIndexingRules(KOVDocumentModelDitEntry(fromUtf8("article", 37), 37));
  EXPECT_EQ(modelName(), "article");

  // A constructor that fails gives its place in the pid table back.
  writeFile(withModel.get_dataPath() + "orndocin.dat", "damaged");
  for (int i = 0; i < 100; ++i) EXPECT_RAISES(modelName(), 1002);
}

TEST_F(IndexObject, IsCreatedAndDeletedThroughItsModule) {
  EXPECT_RAISES(
      KOVIndexInterface::createPhysical(instance.environment(), instance.infoFor("BAD", 8), {}),
      1106);
  add({"a"});
  const ShortPauses shortPauses;
  KOVIndexInterface::deletePhysical(instance.environment(), id);
  EXPECT_THAT(instance.fileServiceCalls(), ElementsAre("create", "delete"));
  EXPECT_THAT(instance.indexNames(), IsEmpty());
}

TEST_F(IndexObject, AnInputTableThatIsMissingOrCutShortFailsTheLibrary) {
  DIT_info_t table;
  writeFile(dataFile("orndocin.dat"), hex("'ORNDOCIN' 0400 0004 02 'x' 'behind the body'"));
  KOVLibrary::getDIT(info.get_dataPath(), table);
  EXPECT_EQ(table.body, hex("0004 02 'x'"));

  for (const char* content : {"'ORNDOCIN' 0400 0004 02", "'ORNDOCIX' 0000", "'ORNDOCIN' 00"}) {
    writeFile(dataFile("orndocin.dat"), hex(content));
    EXPECT_RAISES(KOVLibrary::getDIT(info.get_dataPath(), table), 1002) << content;
  }
  EXPECT_RAISES(KOVLibrary::getDIT(info.get_workPath(), table), 1000);
}

TEST_F(IndexObject, ProcessesThatScheduleAtOnceWriteWholeBatches) {
  EXPECT_RAISES(schedule({}), 1086);
  const auto scheduleMany = [&](const std::string& prefix) {
    for (int i = 0; i < 20; ++i)
      add({prefix + std::to_string(i), prefix + "x" + std::to_string(i)});
  };
  ChildProcess other([&](Peer&) { scheduleMany("a"); });
  scheduleMany("b");
  ASSERT_EQ(other.wait(), 0);

  EXPECT_EQ(state()->get_qsize(), 80);
  update();
  EXPECT_EQ(documents().size(), 80);
}

TEST_F(IndexObject, ASchedulerThatIsKilledLeavesAllOfItsBatchOrNothing) {
  bool killed = true;
  std::size_t before = 0;
  for (int step = 0; killed; step += longForm() ? 1 : 3) {
    const std::string name = std::to_string(step);
    killed = killedAtFileOperation(step, [&] { add({name + "a", name + "b"}); });
    add({name + "c"});
    const std::int32_t queued = state()->get_qsize();
    EXPECT_TRUE(queued == 3 || (killed && queued == 1)) << step;
    update();
    EXPECT_EQ(documents().size(), before += queued) << step;
  }
}

// From one step on, every operation that needs room fails, as on a disk that has filled up.
TEST_F(IndexObject, AScheduleThatFailsOnAFullDiskQueuesNothing) {
  std::size_t before = 0;
  for (int step = 0;; ++step) {
    const std::string name = std::to_string(step);
    int operations = 0;
    int code = 0;
    {
      const FileFaults full([&](os::FileOperation operation, std::string_view) {
        using enum os::FileOperation;
        const bool needsRoom = operation == Write || operation == Sync || operation == Create;
        return operations++ >= step && needsRoom ? ENOSPC : 0;
      });
      code = errorOf([&] { add({name + "a", name + "b"}); });
    }
    if (operations <= step) break;
    SCOPED_TRACE(step);

    const std::size_t taken = code == 0 ? 2 : 0;
    EXPECT_EQ(state()->get_qsize(), taken);
    EXPECT_FALSE(state()->get_functionStatus(KOVFCT_QUEUE)->isInProcess());
    update();
    EXPECT_EQ(documents().size(), before += taken);
  }
  EXPECT_GT(before, 0);
}

// The batch is on disk when the admin record refuses its size, so it is taken back: a kill at
// any step of that leaves the queue sound, and the batch whole or gone.
TEST_F(IndexObject, ASchedulerKilledWhileTakingItsBatchBackLeavesAllOfItOrNothing) {
  bool killed = true;
  std::size_t before = 0;
  for (int step = 0; killed; ++step) {
    const std::string name = std::to_string(step);
    ChildProcess child([&](Peer&) {
      bool queued = false;
      int afterFailure = -1;
      const FileFaults faults([&](os::FileOperation operation, std::string_view path) {
        if (afterFailure >= 0 && afterFailure++ == step) std::raise(SIGKILL);
        if (operation != os::FileOperation::Write || afterFailure >= 0) return 0;
        queued |= path.ends_with(kQueueFileName);
        if (!queued || path.ends_with(kQueueFileName)) return 0;
        afterFailure = 0;  // the admin record, which is to hold the new size
        return ENOSPC;
      });
      EXPECT_EQ(errorOf([&] { add({name + "a", name + "b"}); }), 1003);
    });
    const int end = child.wait();
    killed = end == 128 + SIGKILL;
    ASSERT_TRUE(killed || end == 0) << step << ": " << end;
    SCOPED_TRACE(step);

    resetErrors();
    add({name + "c"});
    const std::int32_t queued = state()->get_qsize();
    EXPECT_TRUE(queued == 1 || (killed && queued == 3)) << queued;
    update();
    EXPECT_EQ(documents().size(), before += queued);
  }
}

// Nobody repairs the queue's mark, so whether it counts depends on its mutex being held.
TEST_F(IndexObject, TheQueueShowsAsBusyWhileAnotherProcessHoldsIt) {
  const auto queueIsBusy = [&] { return state()->get_functionStatus(KOVFCT_QUEUE)->isInProcess(); };
  ChildProcess holder([&](Peer& parent) {
    const auto adding = index();
    adding->get_pCEP()->get_queueController().start();
    parent.notifyAndHang();
  });
  ASSERT_TRUE(holder.await());
  EXPECT_TRUE(queueIsBusy());
  holder.kill();
  EXPECT_FALSE(queueIsBusy());
  add({"a"});
  EXPECT_EQ(state()->get_qsize(), 1);
}

// Once the admin record counts the batch, the add is done. Here the queue's mutex slips from the
// adder's hands while that record is put in place, so that one release of it fails, or both.
TEST_F(IndexObject, AnAddThatIsCountedStaysWhenTheQueueCannotBeLetGo) {
  KOVAtOSSemElement element;
  KOVAtElementSemHandler semaphores(element);
  semaphores.open(instance.tables().masterBase.adminSetKey(index()->getPosition() - 1));
  // The mutex that is taken from the adder as its batch is counted, and how many of its holds.
  const struct {
    KOV_AT_SEM_MUTEX mutex;
    int lost;
  } cases[] = {{KOV_AT_MUTEX_QUEUE, 1}, {KOV_AT_MUTEX_QUEUE, 2}, {KOV_AT_MUTEX_ELEMENT, 1}};
  std::vector<std::string> added;
  for (const auto& [mutex, lost] : cases) {
    const std::string id = std::to_string(added.size() + 1);
    SCOPED_TRACE(id);
    bool appended = false;
    int released = 0;
    const FileFaults slip([&](os::FileOperation operation, std::string_view path) {
      appended = appended || path.ends_with(kQueueFileName);
      const bool countsTheBatch =
          operation == os::FileOperation::Rename && appended && path.ends_with(kAdminFileName);
      for (; countsTheBatch && released < lost; ++released) semaphores.unlock(mutex);
      return 0;
    });
    EXPECT_RAISES(add({id}), 0);
    added.push_back(id);
    EXPECT_EQ(released, lost);
    EXPECT_EQ(state()->get_qsize(), static_cast<int>(added.size()));
    EXPECT_FALSE(state()->get_functionStatus(KOVFCT_QUEUE)->isInProcess());
  }
  add({"next"});
  update();
  added.push_back("next");
  EXPECT_EQ(documents(), added);
}

// A process killed once it has changed the queue file, and before the admin record counts what it
// did, leaves the record's size behind the file. The next look at the index puts it right, and
// every view of the queue then agrees with the update.
TEST_F(IndexObject, AKillBeforeTheQueueIsCountedIsPutRightAtTheNextLook) {
  const auto killBeforeTheCount = [&](os::FileOperation change, const std::function<void()>& run) {
    ChildProcess child([&](Peer&) {
      bool changed = false;
      const FileFaults faults([&](os::FileOperation operation, std::string_view path) {
        changed |= operation == change && path.ends_with(kQueueFileName);
        if (changed && operation == os::FileOperation::Rename && path.ends_with(kAdminFileName)) {
          std::raise(SIGKILL);
        }
        return 0;
      });
      run();
    });
    EXPECT_EQ(child.wait(), 128 + SIGKILL);
  };

  killBeforeTheCount(os::FileOperation::Write, [&] { add({"a", "b"}); });
  EXPECT_EQ(state()->get_qsize(), 2);
  EXPECT_FALSE(state()->get_functionStatus(KOVFCT_QUEUE)->isInProcess());
  add({"c"});
  EXPECT_EQ(state()->get_qsize(), 3);

  // The update has put its documents in place before it takes their requests from the queue.
  killBeforeTheCount(os::FileOperation::Rename, [&] { index()->runUpdate(); });
  EXPECT_EQ(state()->get_qsize(), 0);
  EXPECT_THAT(documents(), ElementsAre("a", "b", "c"));
  index()->clearScheduledDocuments();
  EXPECT_EQ(state()->get_qsize(), 0);
}

// What a killed add left is not put right while the index is suspended to queries only, as the
// operator may be copying its data directory. The next add is refused as on any suspended index.
TEST_F(IndexObject, AQueueLeftByAKillStaysAsItIsWhileTheIndexIsSuspended) {
  add({"a"});
  ChildProcess child([&](Peer&) {
    // The header counts the batch by then, and no end record closes it.
    const FileFaults faults([&](os::FileOperation operation, std::string_view path) {
      if (operation == os::FileOperation::Sync && path.ends_with(kQueueFileName)) {
        std::raise(SIGKILL);
      }
      return 0;
    });
    add({"b", "c"});
  });
  ASSERT_EQ(child.wait(), 128 + SIGKILL);
  KOVAdministration administration(instance.environment(), id);
  {
    const ShortPauses shortPauses;
    administration.suspendReadOnly();
  }
  const auto dataDirectory = [&] {
    std::map<std::string, Bytes> files;
    for (const std::string& name : filesIn(dataFile(""))) files[name] = readFile(dataFile(name));
    return files;
  };
  const auto before = dataDirectory();
  EXPECT_RAISES(add({"d"}), 1040);
  EXPECT_RAISES(state(), 0);
  EXPECT_EQ(dataDirectory(), before);

  administration.resume();
  add({"d"});
  EXPECT_EQ(state()->get_qsize(), 2);
  update();
  EXPECT_THAT(documents(), ElementsAre("a", "d"));
}

TEST_F(IndexObject, ClearingTheQueueReportsTheLatestRequests) {
  index()->clearScheduledDocuments();
  add({"a", "b"});
  schedule({"-a"});
  library.refuseStatuses(true);
  EXPECT_RAISES(index()->clearScheduledDocuments(), 504);
  EXPECT_EQ(state()->get_qsize(), 3);

  library.refuseStatuses(false);
  index()->clearScheduledDocuments();
  const Status b{"b", AddWithdrawn};
  const Status a{"a", DeleteWithdrawn};
  EXPECT_THAT(library.takeStatuses(), ElementsAre(b, a, b, a));
  EXPECT_EQ(state()->get_qsize(), 0);
  EXPECT_EQ(readFile(dataFile("orniq.dat")), hex("00000000"));
}

// Only a queue that holds no closed batch is left as it is, whatever its header counts.
TEST_F(IndexObject, ClearingTheQueueGoesByItsBatchesAndNotByItsHeader) {
  const std::string path = dataFile(kQueueFileName);
  add({"a", "b"});
  Bytes queue = readFile(path);
  std::ranges::fill(std::span(queue).first(4), 0);
  writeFile(path, queue);
  index()->clearScheduledDocuments();
  EXPECT_EQ(readFile(path), hex("00000000"));
  EXPECT_EQ(state()->get_qsize(), 0);
  EXPECT_THAT(library.takeStatuses(),
              ElementsAre(Status{"a", AddWithdrawn}, Status{"b", AddWithdrawn}));
  update();
  EXPECT_THAT(documents(), IsEmpty());

  // What a scheduler that failed left behind is no batch, and no request either.
  const Bytes unclosed = hex("00000000 42000000 '1000000000000001' 0300 'a' C6000000");
  writeFile(path, unclosed);
  index()->clearScheduledDocuments();
  EXPECT_EQ(readFile(path), unclosed);
  EXPECT_THAT(library.takeStatuses(), IsEmpty());

  // A header that counts requests over none: the record's size follows the file, which is empty.
  add({"c", "d"});
  ASSERT_EQ(state()->get_qsize(), 2);
  writeFile(path, hex("02000000"));
  index()->clearScheduledDocuments();
  EXPECT_EQ(readFile(path), hex("00000000"));
  EXPECT_EQ(state()->get_qsize(), 0);
  EXPECT_THAT(library.takeStatuses(), IsEmpty());
}

TEST_F(IndexObject, ClearingTheQueueLeavesTheStatusesOfARunningUpdateAlone) {
  add({"a"});
  const auto updating = index();
  updating->onStep = [&](const std::string& step) {
    if (step == "index a") {
      EXPECT_RAISES(index()->clearScheduledDocuments(), 1032);
    }
  };
  updating->runUpdate();
  EXPECT_THAT(library.takeStatuses(), ElementsAre(Status{"a", Indexed}));
}

// Two tasks of one server: the clear's suspension stops neither, so they have to give way to each
// other before either writes a status. A clean-up shows in the clear's record, and writes none.
TEST_F(IndexObject, AClearAndAClearingOfTheQueueNeverWriteStatusesAtOnce) {
  add({"a"});
  update();
  schedule({"+b"});
  library.takeStatuses();
  {
    const auto emptying = index();
    KOVQueueCtr& running = emptying->get_pCEP()->get_queueController();
    running.start();
    EXPECT_RAISES(clear(), 1032);
    running.cancel();
  }
  EXPECT_EQ(state()->status(), IndexState::Active);
  EXPECT_THAT(documents(), ElementsAre("a"));
  EXPECT_THAT(library.takeStatuses(), IsEmpty());
  {
    const auto cleaning = index();
    KOVCleanCtr& running = cleaning->get_pCEP()->get_cleanController();
    running.start();
    index()->clearScheduledDocuments();
    running.cancel();
  }
  EXPECT_EQ(state()->get_qsize(), 0);
  clear();
  EXPECT_THAT(library.takeStatuses(), ElementsAre(Status{"b", AddWithdrawn}, Status{"a", LeftOut}));
}

// The same with two tasks at once. A clear that comes while the queue's statuses are delivered
// gives way; a clearing of the queue that comes during a clear finds the index suspended.
TEST_F(IndexObject, AClearAndAClearingOfTheQueueInTwoTasksGiveWayToEachOther) {
  add({"a"});
  update();
  schedule({"+b"});
  library.takeStatuses();
  const auto inTask = [](std::int32_t& code, auto function) {
    return std::jthread([&code, function] { code = errorOf(function); });
  };

  std::int32_t emptied = -1;
  library.holdNextDelivery();
  {
    const std::jthread emptying = inTask(emptied, [&] { index()->clearScheduledDocuments(); });
    ASSERT_TRUE(library.awaitHeld());
    EXPECT_RAISES(clear(), 1032);
    library.letGo();
  }
  EXPECT_EQ(emptied, 0);
  EXPECT_THAT(documents(), ElementsAre("a"));
  EXPECT_THAT(library.takeStatuses(), ElementsAre(Status{"b", AddWithdrawn}));

  schedule({"+c"});
  std::int32_t cleared = -1;
  library.holdNextDelivery();
  {
    const std::jthread clearing = inTask(cleared, [&] { clear(); });
    ASSERT_TRUE(library.awaitHeld());
    EXPECT_RAISES(index()->clearScheduledDocuments(), 1040);
    library.letGo();
  }
  EXPECT_EQ(cleared, 0);
  EXPECT_EQ(state()->get_qsize(), 1);
  EXPECT_THAT(library.takeStatuses(), ElementsAre(Status{"a", LeftOut}));
  index()->clearScheduledDocuments();
  EXPECT_THAT(library.takeStatuses(), ElementsAre(Status{"c", AddWithdrawn}));
}

// The statuses are delivered and the queue is empty: so the answer says, and so does the record,
// also when the index has been suspended in the meantime.
TEST_F(IndexObject, AClearingOfTheQueueThatASuspensionOvertakesEndsAsItDid) {
  add({"a"});
  std::int32_t emptied = -1;
  library.holdNextDelivery();
  {
    const std::jthread emptying(
        [&] { emptied = errorOf([&] { index()->clearScheduledDocuments(); }); });
    ASSERT_TRUE(library.awaitHeld());
    suspend();
    library.letGo();
  }
  EXPECT_EQ(emptied, 0);
  EXPECT_THAT(library.takeStatuses(), ElementsAre(Status{"a", AddWithdrawn}));
  state()->resume();
  EXPECT_EQ(state()->get_qsize(), 0);
  EXPECT_RAISES(index()->clearScheduledDocuments(), 0);
  EXPECT_THAT(library.takeStatuses(), IsEmpty());
}

TEST_F(IndexObject, ClearEmptiesItAndTellsTheLibrary) {
  add({"a"});
  update();
  add({"b"});
  schedule({"+missing"});
  update();
  library.takeStatuses();
  instance.fileServiceCalls();

  clear();
  EXPECT_THAT(library.takeStatuses(), ElementsAre(Status{"a", LeftOut}, Status{"b", LeftOut}));
  EXPECT_THAT(instance.fileServiceCalls(), ElementsAre("clear 1 1 1", "clear 2 2 2"));
  EXPECT_THAT(idsWithMessages(), IsEmpty());
  EXPECT_EQ(whyUnavailable(), 1036);
}

TEST_F(IndexObject, AClearThatFailsLeavesItSuspendedOnlyIfItWas) {
  add({"a"});
  update();
  change(KOVFCT_CLEANUP, &KOVFunctionStatus::disable);
  EXPECT_RAISES(clear(), 1030);
  EXPECT_EQ(whyUnavailable(), 0);
  change(KOVFCT_CLEANUP, &KOVFunctionStatus::enable);

  library.refuseStatuses(true);
  EXPECT_RAISES(clear(), 504);
  EXPECT_EQ(state()->status(), IndexState::Active);
  library.refuseStatuses(false);
  clear();

  suspend();
  EXPECT_RAISES(clear(), 1040);
  EXPECT_EQ(state()->status(), IndexState::Suspended);
}

// A clear ends its own suspension without a write, and leaves the operator's in place.
TEST_F(IndexObject, AClearGivesTheIndexBackTheStatusThatItHadBefore) {
  add({"a"});
  update();
  {
    const FileFaults full(os::FileOperation::Write, "ornmastr.dat");
    clear();
  }
  EXPECT_EQ(state()->status(), IndexState::Active);

  add({"b"});
  update();
  {
    const ShortPauses shortPauses;
    state()->suspendReadOnly();
  }
  clear();
  EXPECT_EQ(state()->status(), IndexState::QueriesOnly);
  EXPECT_THAT(documents(), IsEmpty());
}

// The clear suspends the index, which ends a clean-up that runs. The mark that such a run leaves is
// not repaired while the index is suspended, and does not keep the clear out.
TEST_F(IndexObject, AClearGoesAheadOfACleanUpThatDied) {
  add({"a"});
  update();
  ChildProcess child([&](Peer&) {
    index()->get_pCEP()->get_cleanController().start();
    std::raise(SIGKILL);
  });
  ASSERT_EQ(child.wait(), 128 + SIGKILL);
  KOVAdministration administration(instance.environment(), id);  // a look would repair the mark
  {
    const ShortPauses shortPauses;
    administration.suspendReadOnly();
  }
  clear();
  EXPECT_EQ(administration.status(), IndexState::QueriesOnly);
  EXPECT_THAT(documents(), IsEmpty());
}

TEST_F(IndexObject, CleanUpQueuesTheDeletionOfWhatIsGoneAndOfNothingElse) {
  add({"gone", "here", "offline"});
  update();
  const auto cleaning = index();
  cleaning->forcedCleanUp();
  EXPECT_THAT(cleaning->steps, IsEmpty());

  library.remove("gone");
  library.answer("offline", NotNow);
  {
    const FileFaults full(os::FileOperation::Write, "orniq.dat");
    EXPECT_RAISES(cleaning->forcedCleanUp(), 1003);
  }
  EXPECT_EQ(errorIn(KOVFCT_CLEANUP), 1003);
  resetErrors();
  cleaning->forcedCleanUp();
  EXPECT_THAT(cleaning->steps, ElementsAre("cleanUpScheduled"));
  update();
  EXPECT_THAT(documents(), ElementsAre("here", "offline"));
}

TEST_F(IndexObject, AReorganisationNeedsAnUpdateGenerationAndSwitchesOnlyWhenItSucceeds) {
  const auto generations = [&] {
    std::pair<KOVActiveDB, KOVActiveDB> active;
    state()->get_currentDB(active.first, active.second);
    return active;
  };
  const auto reorganising = index();
  add({"a"});
  update();
  reorganising->forcedReorg();
  EXPECT_THAT(reorganising->steps, IsEmpty());

  add({"b"});
  update();
  reorganising->bareEngine().onExit = [](std::string_view, Pavseqrb&) { throw std::bad_alloc(); };
  EXPECT_RAISES(reorganising->forcedReorg(), Error::OutOfStorage);
  EXPECT_THAT(reorganising->steps, ElementsAre("startReorg", "endReorg"));
  EXPECT_EQ(errorIn(KOVFCT_REORG), static_cast<int>(Error::OutOfStorage));
  EXPECT_EQ(generations(), std::pair(kGeneration1, kGeneration1));

  resetErrors();
  index()->forcedReorg();
  EXPECT_EQ(generations(), std::pair(kGeneration2, kNoGeneration));
  EXPECT_THAT(documents(), ElementsAre("a", "b"));
}

TEST_F(IndexObject, MessagesCanBeDeletedOneByOneOrAll) {
  schedule({"+a", "+b"});
  update();
  KOVDETDocEntryList messages;
  index()->getIndexingMSGS(messages);
  index()->setIndexingMSGS({messages.at(0)});
  EXPECT_THAT(idsWithMessages(), ElementsAre("b"));

  writeFile(dataFile("orndocer.dat"), "damaged");
  EXPECT_RAISES(idsWithMessages(), 1002);
  ChildProcess other([&](Peer&) { index()->delIndexingMSGS(); });  // the lock is free again
  ASSERT_EQ(other.wait(), 0);
  EXPECT_THAT(idsWithMessages(), IsEmpty());
}

}  // namespace
}  // namespace orn::test
