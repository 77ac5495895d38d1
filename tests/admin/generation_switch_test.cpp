// How updates, reorganisations and clears move the selectors, and how they get on with searches.
#include <atomic>
#include <thread>

#include "code/headers/admin/clear_controller.h"
#include "code/headers/admin/reorg_controller.h"
#include "code/headers/admin/search_controller.h"
#include "code/headers/indexing/index_file_service.h"
#include "tests/admin/one_index.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Calls = std::vector<std::string>;
using Selectors = GenerationSelectors;

// Long enough for a writer that does not wait to show it.
void giveItTime() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

class GenerationSwitch : public OneIndex {
 protected:
  // Another process that has started a search, and stops it when it is told to.
  std::unique_ptr<ChildProcess> startReader() {
    // The child hangs after stopping instead of exiting, so what frees its generations is the stop
    // and not the end of the process.
    auto reader = std::make_unique<ChildProcess>([this](Peer& parent) {
      const auto index = open();
      index->get_searchController().start();
      parent.notify();
      parent.await();
      index->get_searchController().stop();
      parent.notifyAndHang();
    });
    // Returns only once the search has started, so a caller may change the selectors straight away
    // without altering what the reader holds.
    EXPECT_TRUE(reader->await());
    return reader;
  }
};

TEST_F(GenerationSwitch, SelectorsGoRoundAndTheRightGenerationsAreDropped) {
  SwitchingCtr& update = index_->get_updateController();
  SwitchingCtr& reorg = index_->get_reorgController();
  // The steps build on each other: each starts from the selectors that the one before left, so
  // their order is fixed. A selector moves between 1 and 2, and 0 means none. From {1, 1, 2} an
  // update with secondary documents gives {1, 2, 1}, keeping the primary; a reorganisation then
  // gives {2, 0, 2}, with no secondary left. Runs that end with both counts at zero set all three
  // to 0.
  const struct {
    SwitchingCtr& writer;
    std::uint32_t primaryCount, secondaryCount;
    Selectors after;
    Calls dropped;
  } steps[] = {
      {update, 5, 0, {1, 0, 1}, {"drop update 1", "drop update 2", "drop feature 2"}},
      {update, 5, 1, {1, 1, 2}, {"drop update 2", "drop feature 1"}},
      {update, 0, 2, {1, 2, 1}, {"drop update 1", "drop feature 2"}},
      {reorg,
       2,
       0,
       {2, 0, 2},
       {"drop primary 1", "drop update 1", "drop update 2", "drop feature 1"}},
      {update, 2, 1, {2, 1, 1}, {"drop update 2", "drop feature 2"}},
      {reorg,
       3,
       0,
       {1, 0, 2},
       {"drop primary 2", "drop update 1", "drop update 2", "drop feature 1"}},
      {update,
       0,
       0,
       {0, 0, 0},
       {"drop update 1", "drop update 2", "drop primary 1", "drop primary 2", "drop feature 1"}},
      {update, 1, 0, {1, 0, 1}, {"drop update 1", "drop update 2", "drop feature 2"}},
      {reorg,
       0,
       0,
       {0, 0, 0},
       {"drop primary 1", "drop primary 2", "drop update 1", "drop update 2", "drop feature 1"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(&step - steps);
    run(step.writer, step.primaryCount, step.secondaryCount);
    EXPECT_EQ(selectors(), step.after);
    // The same result is looked for in the file, as a switch that only the shared memory knew
    // would be lost with it.
    EXPECT_EQ(onDisk().get_selectors(), step.after);
    EXPECT_EQ(onDisk().get_primaryDocCount(), step.primaryCount);
    EXPECT_EQ(onDisk().get_secondaryDocCount(), step.secondaryCount);
    // Reading the calls also clears them, so each step sees just its own.
    EXPECT_EQ(instance_.fileServiceCalls(), step.dropped);
  }
}

TEST_F(GenerationSwitch, OnlyARunThatEndsWellSwitches) {
  KOVUpdateCtr& update = index_->get_updateController();
  run(update, 5);
  // Empties the record of calls, so that the check at the end covers only the runs that did not
  // end well.
  instance_.fileServiceCalls();

  EXPECT_RAISES(index_->get_reorgController().stop(), 1052);
  EXPECT_RAISES(update.continues(), 1052);
  update.start();
  // Counts that differ from the committed 5, so that a cancelled or failed run that published them
  // would be seen.
  update.set_documentCounts(9, 9);
  update.cancel();
  update.start();
  update.set_documentCounts(9, 9);
  update.stopWithError(KOVReason(Error::FileWrite));

  EXPECT_EQ(selectors(), (Selectors{1, 0, 1}));
  EXPECT_EQ(committed().get_primaryDocCount(), 5U);
  EXPECT_THAT(instance_.fileServiceCalls(), IsEmpty());
}

TEST_F(GenerationSwitch, AnUpdateOfSeveralPassesMayReorganiseBetweenThem) {
  KOVUpdateCtr& update = index_->get_updateController();
  update.start();
  const KOVTime started = update.get_startTime();
  update.set_documentCounts(5, 0);
  // Ends a pass but not the whole update: its result is switched to and the run's start is kept,
  // while the function stays claimed for the next pass.
  update.continues();
  EXPECT_TRUE(update.isContinuing() && !update.isStarted());
  EXPECT_EQ(committed().get_update().get_runStart(), started);

  update.start();
  // A later pass belongs to the same run, so the time is still that of the first start.
  EXPECT_EQ(update.get_startTime(), started);
  update.set_documentCounts(5, 2);
  update.continues();
  EXPECT_EQ(selectors(), (Selectors{1, 1, 2}));

  // Through another proxy the reorganisation is refused, because the update still holds the
  // function. The proxy that owns the continuing update may run it, and afterwards still holds the
  // function mutex.
  EXPECT_RAISES(open()->get_reorgController().start(), 1032);
  run(index_->get_reorgController(), 7);
  EXPECT_TRUE(isHeld(KOV_AT_MUTEX_FUNCTION));

  update.start();  // takes the counts that the reorganisation left
  update.continues();
  const KOVTime stopped = update.get_lastStopTime();
  // Cancelling between passes ends the run without undoing the passes already switched to. It
  // gives back the function mutex and clears the run's start, while the last stop remains that of
  // the last pass.
  update.cancel();
  EXPECT_FALSE(isHeld(KOV_AT_MUTEX_FUNCTION));
  EXPECT_EQ(selectors(), (Selectors{2, 1, 2}));
  EXPECT_EQ(committed().get_primaryDocCount(), 7U);
  EXPECT_FALSE(committed().get_update().hasRunStart());
  EXPECT_EQ(committed().get_update().get_lastStart(), started);
  EXPECT_EQ(committed().get_update().get_lastStop(), stopped);

  update.start();
  update.continues();
  const Selectors afterPass = selectors();
  update.stop();  // nothing was written since the pass, so there is nothing to switch to
  EXPECT_EQ(selectors(), afterPass);
}

TEST_F(GenerationSwitch, AClearForgetsEverythingWhileTheIndexIsSuspended) {
  KOVClearCtr& clear = index_->get_clearController();
  // The ways for a clear to end. All must leave the same empty state, even the one with an error,
  // since a partly cleared index could not be searched.
  const std::function<void()> endings[] = {
      [&] { clear.stop(); },
      [&] {
        clear.continues();
        EXPECT_EQ(selectors(), Selectors{});
        // After a pass the selectors are already zero, but the files are touched only when the
        // clear really ends.
        EXPECT_THAT(instance_.fileServiceCalls(), IsEmpty());
        clear.start();
        clear.stop();
      },
      [&] { clear.stopWithError(KOVReason(Error::FileRead)); },
  };
  setStatus(KOVSUSPENDED);
  for (const auto& end : endings) {
    // Filled again for each ending, otherwise the second and third would find nothing to forget.
    change([](KOVAtIndexInfo& info) {
      info.set_selectors({2, 1, 2});
      info.set_primaryDocCount(3);
      info.set_secondaryDocCount(4);
      info.set_docErrorCount(5);
    });
    clear.start();
    end();
    const KOVAtIndexInfo info = onDisk();
    EXPECT_EQ(info.get_selectors(), Selectors{});
    EXPECT_EQ(info.get_primaryDocCount() + info.get_secondaryDocCount() + info.get_docErrorCount(),
              0U);
    // Both generations are cleared, whichever was active, and just once even when the clear took
    // two passes.
    EXPECT_THAT(instance_.fileServiceCalls(), ElementsAre("clear 1 1 1", "clear 2 2 2"));
    EXPECT_FALSE(isHeld(KOV_AT_MUTEX_FUNCTION));
  }
}

TEST_F(GenerationSwitch, CancelEndsAContinuingClear) {
  KOVClearCtr& clear = index_->get_clearController();
  clear.start();
  clear.continues();
  clear.cancel();
  EXPECT_FALSE(clear.isContinuing());
  // The 0 stands for no error: the update gets the function that the continuing clear had claimed.
  EXPECT_RAISES(run(index_->get_updateController()), 0);
}

TEST_F(GenerationSwitch, ASearchKeepsWhatItCapturedAndIsCountedOnce) {
  KOVSearchCtr& search = index_->get_searchController();
  // With all selectors at 0 there is nothing to search yet.
  EXPECT_RAISES(search.start(), 1036);
  EXPECT_RAISES(search.stop(), 1035);
  search.cancel();

  setSelectors({2, 1, 2});
  search.start();
  // Moves the selectors under the running search, as a writer would. The search must go on with
  // {2, 1, 2}, while the stamp read after its end shows {1, 0, 1}.
  setSelectors({1, 0, 1});
  KOVActiveDB primary = 0;
  KOVActiveDB secondary = 0;
  search.getActiveDB(primary, secondary);
  EXPECT_EQ((Selectors{primary, secondary, search.getActiveFeatDB()}), (Selectors{2, 1, 2}));
  search.stopWithError(KOVReason(Error::FileRead));
  EXPECT_EQ(search.contentStamp().selectors, (Selectors{1, 0, 1}));
  // The failed search has already ended, which gives 1055; a stop with no search before it gave
  // 1035 above.
  EXPECT_RAISES(search.stop(), 1055);

  EXPECT_RAISES(search.check(), 0);
  search.disable();
  EXPECT_RAISES(search.start(), 1030);
  search.enable();
  // An error in the record of the search function itself keeps searches out, unlike the failure of
  // a single search earlier in this test.
  change([](KOVAtIndexInfo& info) { info.record(IndexFunction::Search).setError({}); });
  EXPECT_RAISES(search.start(), 1031);
}

TEST_F(GenerationSwitch, TheContentStampChangesWhenTheSelectorsHaveComeRound) {
  setSelectors({1, 1, 1});
  const ContentStamp before = index_->get_searchController().contentStamp();
  index_->get_updateController().start();
  index_->get_updateController().cancel();
  EXPECT_EQ(index_->get_searchController().contentStamp(), before);

  // Two updates take {1, 1, 1} to {1, 2, 2} and back. Someone who compared only the selectors
  // would take the content for unchanged, so the stamp has to differ by something more.
  run(index_->get_updateController());
  run(index_->get_updateController());
  EXPECT_EQ(selectors(), before.selectors);
  EXPECT_NE(index_->get_searchController().contentStamp(), before);
}

TEST_F(GenerationSwitch, ASearchNeedsNeitherTheElementLockNorTheAdminFile) {
  setSelectors({1, 1, 1});
  ChildProcess writer([&](Peer& parent) {
    FileFaults slowDisk([&](os::FileOperation operation, std::string_view) {
      // The writer stops for good inside its first sync, in the middle of starting, and so keeps
      // whatever locks it holds at that point.
      if (operation == os::FileOperation::Sync) parent.notifyAndHang();
      return 0;
    });
    open()->get_updateController().start();
  });
  ASSERT_TRUE(writer.await());
  os::removeFile(adminFile());

  // Short limits turn any wait for the hanging writer into an error instead of a long delay.
  const ShortPauses shortLimits;
  const auto index = open();
  index->get_searchController().start();
  EXPECT_EQ(index->get_indexType(), 1);
  index->get_searchController().stop();
}

TEST_F(GenerationSwitch, AWriterWaitsForAReaderInAnotherProcess) {
  // The reader's hold must end in both ways, when it stops and when its process dies without
  // stopping.
  for (const bool readerIsKilled : {false, true}) {
    setSelectors({1, 1, 1});
    const auto reader = startReader();
    ChildProcess writer([&](Peer&) { run(open()->get_reorgController()); });
    // The switch comes first and the dropping after it, so the new selectors are visible while the
    // writer still waits for the reader of {1, 1, 1}.
    ASSERT_TRUE(eventually([&] { return selectors() == Selectors{2, 0, 2}; }));

    // New searches go to the new generation meanwhile, and do not hold the writer up.
    index_->get_searchController().start();
    giveItTime();
    EXPECT_THAT(instance_.fileServiceCalls(), IsEmpty());

    readerIsKilled ? reader->kill() : reader->notify();
    EXPECT_EQ(writer.wait(), 0);
    EXPECT_THAT(instance_.fileServiceCalls(), testing::Contains("drop primary 1"));
    index_->get_searchController().stop();
  }
}

// A writer must not fill a generation that somebody still reads. In the first case the active {1,
// 1, 2} makes secondary 2 and feature 1 the targets of an update, and the reader holds both. In
// the third a reorganisation aims at primary 2, which is being read.
TEST_F(GenerationSwitch, AStartWaitsForTheReadersOfItsTargetWithoutTheElementLock) {
  const struct {
    IndexFunction function;
    Selectors read, active;
  } cases[] = {{IndexFunction::Update, {1, 2, 1}, {1, 1, 2}},
               {IndexFunction::Update, {1, 0, 1}, {0, 0, 0}},
               {IndexFunction::Reorg, {2, 0, 1}, {1, 1, 2}}};
  for (const auto& c : cases) {
    setSelectors(c.read);
    const auto reader = startReader();
    // The reader has captured its generations by now, so it keeps them although the selectors move
    // away.
    setSelectors(c.active);
    ChildProcess writer([&](Peer& parent) {
      const auto index = open();
      KOVFktCtr* controller = &index->get_updateController();
      if (c.function == IndexFunction::Reorg) controller = &index->get_reorgController();
      parent.notify();
      controller->start();
      parent.notifyAndHang();
    });
    ASSERT_TRUE(writer.await());
    giveItTime();
    // While it waits, the writer holds neither mutex, so others can still get at the element. They
    // are looked at after the pause, when the writer has had time to reach the wait.
    EXPECT_FALSE(isHeld(KOV_AT_MUTEX_ELEMENT));
    EXPECT_FALSE(isHeld(KOV_AT_MUTEX_FUNCTION));
    reader->notify();
    // The second notification comes after start(), so it can arrive only when the reader has let
    // go.
    ASSERT_TRUE(writer.await());
    EXPECT_TRUE(committed().record(c.function).isInProcess());
  }
}

TEST_F(GenerationSwitch, TheResourceKeepsSearchesOutUntilTheRunEnds) {
  setSelectors({1, 1, 1});
  const auto reader = startReader();
  ChildProcess writer([&](Peer& parent) {
    const auto index = open();
    KOVReorgCtr& reorg = index->get_reorgController();
    reorg.start();
    // Waits for the searches already running, and from the moment it begins to wait turns new ones
    // away with 1029. Otherwise a steady flow of searches could keep it waiting for ever.
    reorg.lockResource();
    // A mark for the parent: as long as the committed count is 0, lockResource() has not returned.
    index->set_docErrorCount(1);
    parent.notify();
    parent.await();
    reorg.cancel();
    // The process stays alive after the cancel, so the search admitted at the end owes it to the
    // cancel and not to the death of the writer.
    parent.notifyAndHang();
  });
  ASSERT_TRUE(eventually([&] { return isHeld(KOV_AT_MUTEX_RESOURCE); }));
  EXPECT_RAISES(index_->get_searchController().start(), 1029);
  EXPECT_RAISES(index_->get_updateController().lockResource(), 1052);
  giveItTime();
  EXPECT_EQ(committed().get_docErrorCount(), 0U) << "the writer is still waiting";

  reader->notify();
  ASSERT_TRUE(writer.await());
  writer.notify();
  ASSERT_TRUE(writer.await());
  EXPECT_RAISES(index_->get_searchController().start(), 0);
}

// A module whose generations are flags, which searches can look at as often as they like.
struct Generations : TestModule {
  // Dropping a generation only clears its flag, so a search that lost one can tell without reading
  // files. The flags are mutable because the module is handed on as const, and atomic because the
  // searching threads read them while a writer clears them.
  struct Service : KOVIndexFileService {
    Service(const KOVIndexInfo& info, const Generations& module)
        : KOVIndexFileService(info), module(module) {}
    void createFiles() override {}
    void deleteFiles() override {}
    void dropPrimaryGeneration(KOVActiveDB g) override { module.primary[g] = false; }
    void dropUpdateGeneration(KOVActiveDB g) override { module.secondary[g] = false; }
    const Generations& module;
  };
  std::unique_ptr<KOVIndexFileService> makeFileService(KOVQZEnvironment&,
                                                       const KOVIndexInfo& info) const override {
    return std::make_unique<Service>(info, *this);
  }

  // Matches the selectors {1, 0, 1} that the test begins with. Secondary 0 counts as present,
  // because it means that there is no secondary generation to lose; primary 0 does not.
  mutable std::atomic<bool> primary[3] = {false, true, false};
  mutable std::atomic<bool> secondary[3] = {true, false, false};
} generations;

class ManySearches : public OneIndex {
 protected:
  ManySearches() : OneIndex(generations.forAllTypes()) {}

  // Whether the generations that it started on were there until it stopped.
  bool search() {
    const auto index = open();
    KOVSearchCtr& controller = index->get_searchController();
    controller.start();
    const Selectors read = controller.contentStamp().selectors;
    // Gives a writer the chance to switch and drop between the capture and the look at the flags.
    std::this_thread::yield();
    // Has to be read before stop(), after which a waiting writer may drop these generations.
    const bool there = generations.primary[read.primary] && generations.secondary[read.secondary];
    controller.stop();
    return there;
  }
};

TEST_F(ManySearches, NoneIsRefusedOrLosesItsGenerationsWhileWritersSwitch) {
  setSelectors({1, 0, 1});
  std::atomic<int> searches = 0;
  // Declared after the counter, so the threads are told to stop and joined before it goes, also
  // when an assertion leaves the test early.
  std::vector<std::jthread> clients;
  for (int i = 0; i < 4; ++i) {
    clients.emplace_back([&](const std::stop_token& stop) {
      for (; !stop.stop_requested(); ++searches) EXPECT_RAISES(ASSERT_TRUE(search()), 0);
    });
  }
  for (int round = 0; round < 30; ++round) {
    const int before = searches;
    // At least one search must finish before each switch, so that the writers never run through
    // without readers.
    ASSERT_TRUE(eventually([&] { return searches > before; }));
    // Every third round reorganises: of the 30, rounds 2, 5 and so on to 29 make ten
    // reorganisations against twenty updates.
    if (round % 3 == 2) {
      // The new generation is marked before the run, because searches may start on it as soon as
      // the selectors switch, and that happens inside run().
      generations.primary[otherGeneration(selectors().primary)] = true;
      run(index_->get_reorgController());
    } else {
      generations.secondary[otherGeneration(selectors().secondary)] = true;
      run(index_->get_updateController());
    }
  }
}

}  // namespace
}  // namespace orn::test
