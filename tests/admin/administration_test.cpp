// An index's admin record as its users meet it: the view, the proxy and the element handler.
#include "code/headers/admin/administration.h"

#include <csignal>
#include <thread>

#include "code/headers/admin/clean_controller.h"
#include "code/headers/admin/function_process.h"
#include "code/headers/admin/queue_controller.h"
#include "code/headers/admin/search_controller.h"
#include "tests/admin/one_index.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

// The fixture's own index_ stays open during a test and accounts for one row of the pid table, so
// a count of 1 means that nothing else is registered.
class Administration : public OneIndex {
 protected:
  std::unique_ptr<KOVAdministration> view(std::string_view name = kName) const {
    auto view = std::make_unique<KOVAdministration>(instance_.environment(), KOVIndexID(name));
    view->init();
    view->refresh();
    return view;
  }
  std::uint32_t pidRows() const { return instance_.tables().pidTable.numberOfElements(); }

  // Leaves the mark of a running update in the record. The child kills itself with SIGKILL, which
  // cannot be caught, so no destructor and no cancel gets to take the mark out.
  void leaveADeadUpdate() const {
    ChildProcess([this](Peer&) {
      const auto index = open();
      index->get_updateController().start();
      index->get_updateController().set_documentCounts(3, 0);
      index->get_updateController().continues();
      std::raise(SIGKILL);
    }).wait();
  }
};

TEST_F(Administration, DescribesAnIndexWithoutKeepingItOpen) {
  KOVIndexInfo info = instance_.infoFor("OTHER", 7);
  info.set_indexFlags(0x8000);
  info.set_title(KOVIdxTitle("Letters"));
  KOVLibraryInfo library;
  library.set_id(KOVLibID("shelf"));
  library.set_serverLS(KOVLibraryService("srv"));
  library.set_clientLS(KOVLibraryService("cl"));
  instance_.createIndex(info, library);
  {
    // The proxy has to be closed again before the view is made, or its row would be counted in the
    // check that a view adds none.
    const auto other = instance_.open("OTHER");
    run(other->get_updateController(), 5, 6);
    other->lockMessages();
    other->set_docErrorCount(7);
    other->unlockMessages();
    // The number of a flag counts modulo 32: 0x8000 is flag 15, and 47 - 32 is 15 again, while 31
    // remains a flag of its own that is not set.
    EXPECT_TRUE(other->testIndexFlag(15) && other->testIndexFlag(47));
    EXPECT_FALSE(other->testIndexFlag(0) || other->testIndexFlag(31));
  }

  const auto other = view("OTHER");
  EXPECT_EQ(pidRows(), 1U);
  EXPECT_EQ(other->get_indexInfo().get_indexType(), 7);
  EXPECT_EQ(other->get_indexInfo().get_workPath(), info.get_workPath());
  EXPECT_EQ(other->get_indexInfo().get_title().view(), "Letters");
  EXPECT_EQ(other->get_libraryInfo().get_id().view(), "shelf");
  EXPECT_EQ(other->get_libraryInfo().get_serverLS().view(), "srv");
  EXPECT_EQ(other->get_libraryInfo().get_clientLS().view(), "cl");
  std::uint32_t primary = 0;
  std::uint32_t secondary = 0;
  other->get_documentCounts(primary, secondary);
  EXPECT_EQ(std::tuple(primary, secondary, other->get_docErrorCount()), std::tuple(5U, 6U, 7U));
  EXPECT_FALSE(other->get_functionStatus(KOVFCT_UPDATE)->get_lastStopTime().isReseted());
  EXPECT_TRUE(other->get_functionStatus(KOVFCT_REORG)->get_lastStopTime().isReseted());
  // A code without a function status gives a null pointer and raises nothing, so callers have to
  // test the result.
  EXPECT_EQ(other->get_functionStatus(KOVEnumFctCode{0}), nullptr);
  EXPECT_EQ(other->get_functionStatus(KOVEnumFctCode{6}), nullptr);
  EXPECT_RAISES(view("NONE"), 1017);
}

TEST_F(Administration, SetWritesOnlyWhatWasChanged) {
  index_->get_cleanController().start();
  index_->get_cleanController().stopWithError(KOVReason("RD213"));
  // The view is taken before the update starts and the queue is disabled. It therefore holds old
  // values for both, which its set must not write back.
  const auto stale = view();
  EXPECT_EQ(stale->get_functionStatus(KOVFCT_CLEANUP)->get_error().view(), "RD213");
  index_->get_updateController().start();
  index_->get_queueController().disable();

  stale->get_functionStatus(KOVFCT_UPDATE)->disable();
  stale->get_functionStatus(KOVFCT_CLEANUP)->resetError();
  {
    // The failure must leave the committed record as it was and the view's changes pending, since
    // the set below is called again without repeating them.
    const FileFaults faults(os::FileOperation::Sync, kAdminBackupFileName);
    EXPECT_RAISES(stale->set(), 1003);
    EXPECT_TRUE(committed().get_update().isEnabled());
  }
  stale->set();
  const KOVAtIndexInfo info = onDisk();
  // The view's disabling is merged into the current record: the update is disabled and still in
  // process, although the view has never seen it start.
  EXPECT_TRUE(!info.get_update().isEnabled() && info.get_update().isInProcess());
  EXPECT_FALSE(info.record(IndexFunction::CleanUp).isInError());
  EXPECT_FALSE(info.get_queue().isEnabled());
  EXPECT_EQ(pidRows(), 1U);
  index_->get_updateController().cancel();

  // With every file operation failing, a set that raises nothing has written nothing: the changes
  // were used up by the successful call before.
  const FileFaults noWriting([](os::FileOperation, std::string_view) { return EIO; });
  EXPECT_RAISES(stale->set(), 0);
}

TEST_F(Administration, ReportsASuspendedIndexAndRepairsItOnlyAfterwards) {
  const auto index = view();
  leaveADeadUpdate();
  {
    const ShortPauses shortPauses;
    index->suspendReadOnly();
    EXPECT_EQ(index->status(), IndexState::QueriesOnly);
    index->suspend();
  }
  EXPECT_EQ(index->status(), IndexState::Suspended);
  index->refresh();
  // The view corrects what it shows, not the record. The run start is still on disk afterwards,
  // and set is refused as long as the index is suspended.
  EXPECT_FALSE(index->get_functionStatus(KOVFCT_UPDATE)->isInProcess());
  EXPECT_TRUE(onDisk().get_update().hasRunStart());
  EXPECT_RAISES(index->set(), 1040);

  index->resume();
  EXPECT_EQ(index->status(), IndexState::Active);
  index->refresh();
  EXPECT_FALSE(index->get_functionStatus(KOVFCT_UPDATE)->isInProcess());
  EXPECT_FALSE(onDisk().get_update().hasRunStart());

  setStatus(KOVPREPARED);
  EXPECT_RAISES(index_->status(), 1037);
  setStatus(KOVSTOPPING);
  EXPECT_RAISES(index_->status(), 1022);
}

// A suspension ends the runs of the index, and the files of a suspended index are the operator's,
// also while it answers queries. So the mark of a run that died is shown as ended, and is taken out
// of the record only once the index is active again: neither a look at the index nor a start of
// one of its functions writes a byte meanwhile.
TEST_F(Administration, NothingOfASuspendedIndexIsRepaired) {
  // The two kinds of suspension differ for the background programs: 1039 while queries are still
  // answered and 1040 when nothing is. The controllers' own start answers 1040 in both cases.
  const struct {
    void (Proxy::*suspend)();
    int start;  // what a background program's start answers
  } cases[] = {{&Proxy::suspendReadOnly, 1039}, {&Proxy::suspend, 1040}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    SwitchingCtr& update = index_->get_updateController();
    KOVCleanCtr& cleanUp = index_->get_cleanController();
    leaveADeadUpdate();
    {
      const ShortPauses shortPauses;
      (*index_.*c.suspend)();
    }
    // Read after the suspension, which may itself write, and compared byte for byte once all the
    // refused starts are over.
    const Bytes before = readFile(adminFile());

    EXPECT_FALSE(view()->get_functionStatus(KOVFCT_UPDATE)->isInProcess());
    EXPECT_RAISES(update.start(), 1040);
    EXPECT_RAISES(cleanUp.start(), 1040);
    EXPECT_RAISES(KOVUpdateProcess(instance_.environment(), *index_).init(), c.start);
    EXPECT_RAISES(KOVReorgProcess(instance_.environment(), *index_).init(), c.start);
    EXPECT_RAISES(KOVCleanUpProcess(instance_.environment(), *index_).init(), c.start);
    EXPECT_EQ(readFile(adminFile()), before);
    EXPECT_TRUE(committed().get_update().hasRunStart());

    index_->resume();
    EXPECT_FALSE(view()->get_functionStatus(KOVFCT_UPDATE)->isInProcess());
    EXPECT_FALSE(onDisk().get_update().hasRunStart());
    // A whole run shows that the index works again, and it leaves no mark behind for the next
    // case.
    run(update);
  }
}

TEST_F(Administration, TheRecordOutlivesEveryProcess) {
  leaveADeadUpdate();
  index_.reset();
  instance_.restart();
  index_ = open();
  EXPECT_EQ(selectors(), (GenerationSelectors{1, 0, 1}));
  // Nobody has looked at the index through a view or started a function since the kill, so the
  // dead run is still marked. The run below clears it and moves the selectors from {1, 0, 1} to
  // {1, 1, 2}.
  EXPECT_TRUE(committed().get_update().isInProcess());
  run(index_->get_updateController());
  EXPECT_EQ(selectors(), (GenerationSelectors{1, 1, 2}));
}

TEST_F(Administration, ADamagedAdminFileIsRefusedUntilItIsWholeAgain) {
  const Bytes whole = readFile(adminFile());
  const Bytes foreign = readFile(instance_.createIndex("OTHER").get_dataPath() + kAdminFileName);
  const struct {
    Bytes content;
    int error;
  } cases[] = {{{whole.begin(), whole.end() - 1}, 1002},
               {foreign, 1002},
               {hex("C800 0300"), 1026},
               {whole, 0}};
  // Makes the next access read the file instead of using the record in memory. It is set once for
  // all cases, so a read that fails must leave the reload pending until the whole file is
  // accepted.
  KOVMtEntryAccess::get_entry(index_->get_position()).set_reloadFlag(true);
  const auto index = open();
  for (const auto& c : cases) {
    writeFile(adminFile(), c.content);
    EXPECT_RAISES(index->get_indexType(), c.error);
    // The damage concerns one index only, and the others must stay usable meanwhile.
    EXPECT_RAISES(view("OTHER"), 0);
  }
}

TEST_F(Administration, AnUpdateKilledAtAnyStepLeavesTheOldOrTheNewState) {
  const GenerationSelectors before{1, 1, 1};
  const GenerationSelectors after{1, 2, 2};
  bool killed = true;
  // The round in which the update is no longer killed still goes through all the checks, because
  // the condition is tested at the head of the next round.
  for (int step = 0; killed; ++step) {
    SCOPED_TRACE(step);
    setSelectors(before);
    killed = killedAtFileOperation(step, [&] { run(open()->get_updateController()); });

    // Once the file service has been called, the files of the old generation may be gone. From
    // then on only the new selectors are acceptable, in memory and on disk alike.
    const bool dropped = !instance_.fileServiceCalls().empty();
    for (const GenerationSelectors seen : {selectors(), onDisk().get_selectors()}) {
      EXPECT_TRUE(seen == after || (seen == before && !dropped));
    }
    // Before the next run overwrites anything, the file agrees with what searches see.
    index_->get_updateController().start();
    EXPECT_EQ(onDisk().get_selectors(), selectors());
    // Takes the mark of this run away again, so that the next round begins with an index that has
    // no update in process.
    index_->get_updateController().cancel();
  }
}

TEST_F(Administration, NobodySeesHalfACommitEvenWhenItsWriterIsKilled) {
  const auto reader = newHandler();
  // The writer gives both fields the same count before each commit, so a record in which they
  // differ is a mixture of two commits.
  const auto seesAWholeRecord = [&] {
    const KOVAtIndexInfo& info = reader->get_committedInfo();
    return info.get_docErrorCount() == info.get_auto().update.get_threshold();
  };
  for (int round = 0; round < 20; ++round) {
    ChildProcess writer([&](Peer& parent) {
      const auto handler = newHandler();
      parent.notify();
      for (std::uint32_t count = 0;; ++count) {
        KOVLockGuard element(*handler, kPropagate);
        handler->get_workingInfo().set_docErrorCount(count);
        handler->get_workingInfo().get_auto().update.set_threshold(count);
        handler->get_entry().commit();  // without the file, to spend most of the time in here
      }
    });
    ASSERT_TRUE(writer.await());
    for (int look = 0; look < 10; ++look) {
      ASSERT_TRUE(seesAWholeRecord());
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // lets the writer get going
    }
    writer.kill();
    // The writer may have died in the middle of a commit, holding the lock. The reader must still
    // find one whole record, the previous or the next.
    ASSERT_TRUE(seesAWholeRecord());
  }
}

TEST_F(Administration, AProxyGivesBackAllItHolds) {
  setSelectors({1, 1, 1});
  auto index = open();
  index->get_searchController().start();
  index->prepareBackgroundProxy();
  index->prepareBackgroundProxy();
  index->releaseBackgroundProxy();
  // One row is for index_, one for index, and one for the two preparations less one release. The
  // reset must then give back the proxy's own row and the preparation that was not released.
  EXPECT_EQ(pidRows(), 3U);
  index.reset();
  EXPECT_EQ(pidRows(), 1U);

  const ScopedVariable shortLimits("ORN_TIME_SCALE", "0.00001");
  // An update has to wait for the readers of the generation it replaces. With the limits this
  // short it would fail if the search begun above still counted.
  EXPECT_RAISES(run(index_->get_updateController()), 0) << "the reader is no longer counted";
}

}  // namespace
}  // namespace orn::test
