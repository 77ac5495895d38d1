// The update: from the queue through library and engine to the statuses, and what it survives.
#include "code/headers/admin/document_input_table.h"
#include "indexing/queue/scheduled_requests.h"
#include "tests/indexing/pipeline_fixture.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;
using enum DocumentStatus;
using Status = ReportedStatus;

// The rounds let a test break off an update at any point and go on with the same index.
// scheduleRound queues the work, the test disturbs the update, and expectRoundCompletes runs
// another one and checks the outcome. Rounds must be consecutive from 0, since each deletes the
// late and new documents of the one before; round 0 asks to delete late-1 and new-1, which do not
// exist.
class Update : public PipelineFixture {
 protected:
  static std::string named(const char* prefix, int round) { return prefix + std::to_string(round); }

  // Leaves a queue that adds, replaces, deletes and has to retry.
  void scheduleRound(int round) {
    const std::string late = named("late", round);
    const std::string fresh = named("new", round);
    for (const std::string& name : {late, fresh, std::string("kept")}) library.put(name, "x");
    // The text is there, but this answer makes the update put the request back for a later run.
    library.answer(late, NotNow);
    schedule(
        {"+kept", "+" + late, "+" + fresh, named("-late", round - 1), named("-new", round - 1)});
  }

  // After the round's update was broken off, wherever: one more gives its whole effect.
  void expectRoundCompletes(int round) {
    const std::string late = named("late", round);
    const std::string fresh = named("new", round);
    library.answer(late, Available);
    update();
    EXPECT_THAT(documents(), ElementsAre("kept", late, fresh));
    // The broken update may already have delivered some of its statuses, or NotNow for the late
    // document, so extra ones are accepted and missing ones are not.
    EXPECT_THAT(library.takeStatuses(), IsSupersetOf({Status{fresh, Indexed}, Status{late, Indexed},
                                                      Status{named("new", round - 1), LeftOut}}));
    EXPECT_EQ(state()->get_qsize(), 0);
  }
};

// One run with a request for every outcome. Nine requests lead to eight statuses, because deleted
// is first added and then deleted: both count in the queue, but just the deletion takes effect.
TEST_F(Update, EachRequestGetsItsStatusAndEachFailureAMessage) {
  add({"deleted", "replaced"});
  update();
  // Drops the statuses of the preparing run, so that the list below holds those of the second one
  // alone.
  library.takeStatuses();

  KOVDocumentInputTable(info.get_dataPath()).setIndexingRules(KOVExcludeDitEntry("bak"));
  library.put("huge", WordlessIndex::kTextToCancel);
  library.answer("locked", Unreadable);
  library.answer("odd", DocumentStatus{4711});
  add({"new", "deleted"});
  // Unlike add, this does not put a text into the library, so missing is not found there. The
  // order expected below is by id within this batch, not as listed here.
  schedule({"+x.bak", "+replaced", "+odd", "+missing", "+locked", "+huge", "-deleted"});
  EXPECT_EQ(state()->get_qsize(), 9);
  const auto updating = index();
  EXPECT_FALSE(updating->runUpdate());

  EXPECT_THAT(updating->steps, ElementsAre("startUpdate", "index new", "index huge",
                                           "index replaced", "endUpdateRun", "endUpdate 2"));
  EXPECT_THAT(documents(), ElementsAre("new", "replaced"));
  EXPECT_THAT(library.takeStatuses(),
              ElementsAre(Status{"new", Indexed}, Status{"deleted", LeftOut},
                          Status{"huge", NotIndexed, Error{823}},
                          Status{"locked", Unreadable, reasexc::getExcID("RDR07")},
                          Status{"missing", Gone, reasexc::getExcID("RD212")},
                          Status{"odd", DocumentStatus{4711}}, Status{"replaced", Indexed},
                          Status{"x.bak", LeftOut, reasexc::getExcID("RD213")}));
  // The excluded x.bak has a status with a reason but no message, as leaving it out is not a
  // failure.
  EXPECT_THAT(idsWithMessages(), ElementsAre("huge", "locked", "missing", "odd"));
  EXPECT_EQ(state()->get_qsize(), 0);
  EXPECT_FALSE(state()->get_functionStatus(KOVFCT_UPDATE)->isInProcess());
}

TEST_F(Update, WithNothingToDoLeavesNoMark) {
  update();
  EXPECT_TRUE(state()->get_functionStatus(KOVFCT_UPDATE)->get_lastStopTime().isReseted());
  EXPECT_THAT(library.takeDeliveries(), IsEmpty());
}

TEST_F(Update, StatusesHaveTheseBytes) {
  add({"a"});
  schedule({"+b"});
  update();

  // The stop time is part of the bytes and is known after the run, so it is read back from the
  // function status. Both statuses carry the same one and arrive in a single delivery.
  const KOVTime stop = state()->get_functionStatus(KOVFCT_UPDATE)->get_lastStopTime();
  const auto items = [&](const char* name, const char* status) {
    Bytes bytes = hex(std::string("0006 006A C1 '") + name + "'  000D 0450 C1");
    appendBE<std::uint64_t>(bytes, stop.microseconds());
    appendBytes(bytes, hex(status));
    return bytes;
  };
  Bytes expected = items("a", "0007 03F4 C1 05DD");
  appendBytes(expected, items("b", "0007 03F4 C1 05E3  0009 0227 C1 0000079E"));
  EXPECT_THAT(library.takeDeliveries(), ElementsAre(expected));
}

TEST_F(Update, StatusesThatTheLibraryRefusedComeFirstNextTime) {
  Requests many;
  // The 300 ids alone come to 60,790 bytes; with the rest of each status they no longer fit into
  // one delivery of 65,000.
  for (int i = 0; i < 300; ++i) many.push_back("-" + std::to_string(i).append(200, '.'));
  library.refuseStatuses(true);
  for (const char* name : {"first", "second"}) {
    add({name});
    try {
      update();
      ADD_FAILURE();
    } catch (const KOVException& error) {
      EXPECT_THAT(error.inserts(), ElementsAre("42", "not now, thanks."));
    }
    EXPECT_EQ(errorIn(KOVFCT_UPDATE), 504);
    // The refusal concerns the statuses only: the document is in the index although the update
    // ended in error.
    EXPECT_THAT(documents(), Contains(name));
    // A function left in error would refuse the next update before it reached the library.
    resetErrors();
    schedule(many);
  }

  library.refuseStatuses(false);
  update();
  // Taking the deliveries uses up the recorded file. The copy is written back below so that the
  // same deliveries can be read a second time as statuses.
  const Bytes recorded = readFile(library.folder() / ".deliveries");
  std::vector<std::size_t> sizes;
  for (const Bytes& delivery : library.takeDeliveries()) sizes.push_back(delivery.size());
  EXPECT_THAT(sizes, ::testing::SizeIs(4));  // two for each file
  EXPECT_THAT(sizes, ::testing::Each(::testing::Le(65000)));

  writeFile(library.folder() / ".deliveries", recorded);
  const std::vector<Status> statuses = library.takeStatuses();
  // These are 1 from the first run, 300 and 1 from the second, and 300 from the last. The oldest
  // come first, so second is at index 301, behind the deletions queued before it.
  ASSERT_EQ(statuses.size(), 602);
  EXPECT_EQ(statuses[0], (Status{"first", Indexed}));
  EXPECT_EQ(statuses[301], (Status{"second", Indexed}));
  EXPECT_FALSE(os::exists(dataFile("orndocst.dat")) || os::exists(dataFile("orndocst.bak")));
}

TEST_F(Update, ADocumentThatIsNotAvailableNowIsRetriedUnlessItWasDeletedMeanwhile) {
  add({"a", "b", "c"});
  library.answer("a", NotNow);
  library.answer("b", NotNow);
  const auto updating = index();
  // By the time c is indexed, the library has already put off a and b. The deletion thus arrives
  // in the middle of the run.
  updating->onStep = [&](const std::string& step) {
    if (step == "index c") schedule({"-b"});
  };
  updating->runUpdate();
  EXPECT_THAT(library.takeStatuses(), Contains(Status{"a", NotNow, reasexc::getExcID("RD220")}));
  // The retry of a and the deletion of b. Putting b back as well would index it again below, where
  // the library has it available.
  EXPECT_EQ(state()->get_qsize(), 2);

  library.answer("a", Available);
  library.answer("b", Available);
  update();
  EXPECT_THAT(documents(), ElementsAre("a", "c"));
}

// While runUpdate returns true, the run is not finished and has to be called again on the same
// object. With a limit of 2, the first pass puts off a and indexes b and c, which makes three
// statuses and leaves d, e and the retry of a in the queue.
TEST_F(Update, TheLimitSplitsARunIntoCommittedPasses) {
  add({"a", "b", "c", "d", "e"});
  library.answer("a", NotNow);
  const auto updating = index();
  updating->wordLimit = 2;

  EXPECT_TRUE(updating->runUpdate());
  EXPECT_THAT(documents(), ElementsAre("b", "c"));
  EXPECT_EQ(library.takeStatuses().size(), 3);
  EXPECT_EQ(state()->get_qsize(), 3);
  // Between two passes the run is still in process, so another index object is turned away.
  EXPECT_RAISES(index()->runUpdate(), 1032);

  // Neither this nor the retry belongs to the run, which must come to an end.
  add({"f"});
  library.answer("a", Available);
  EXPECT_TRUE(updating->runUpdate());
  // The second pass reached the limit with d and e, so it takes this third call to find that
  // nothing of the run is left.
  EXPECT_FALSE(updating->runUpdate());
  EXPECT_THAT(documents(), ElementsAre("b", "c", "d", "e"));
  EXPECT_FALSE(state()->get_functionStatus(KOVFCT_UPDATE)->isInProcess());

  update();
  EXPECT_EQ(documents().size(), 6);
}

TEST_F(Update, TakesWhatWasScheduledBeforeTheClockWasSetBack) {
  library.put("a", "x");
  KOVScheduledRequests queue(info.get_dataPath(), info.get_workPath());
  queue.init(kQueueFileName, true);
  // Request a gets a set time that lies ahead, and b is scheduled afterwards with the real clock.
  // An update that took requests up to the newest stamp by the clock would miss a.
  queue.set_time(KOVTime16("9000000000000000"));
  queue.schedule(listOf({"+a"}));
  queue.endSchedule();
  add({"b"});

  update();
  EXPECT_THAT(documents(), ElementsAre("a", "b"));
}

TEST_F(Update, DrainsAQueueThatIsDisabled) {
  add({"a"});
  // Disabling stops new requests with error 1030, while those already queued are still processed.
  change(KOVFCT_QUEUE, &KOVFunctionStatus::disable);
  EXPECT_RAISES(add({"b"}), 1030);
  update();
  EXPECT_THAT(documents(), ElementsAre("a"));
}

TEST_F(Update, AnAbnormalEndLeavesItInErrorWithEveryRequestQueuedAndNoStatusSent) {
  add({"a", "b"});
  const auto updating = index();
  updating->onStep = [&](const std::string& step) {
    // Ends the engine abnormally when a has been indexed but nothing is committed yet. The run is
    // still closed with endUpdateRun, and endUpdate does not follow.
    if (step == "index b") g_abend_func(updating->bareEngine().controlBlock(), "XY001");
  };
  EXPECT_RAISES(updating->runUpdate(), Error::EngineAbend);
  EXPECT_EQ(updating->steps.back(), "endUpdateRun");
  EXPECT_EQ(errorIn(KOVFCT_UPDATE), static_cast<int>(Error::EngineAbend));
  EXPECT_EQ(errorIn(KOVFCT_QUEUE), 0);
  EXPECT_RAISES(update(), 1031);

  resetErrors();
  update();
  // One status for each document shows that the broken run had sent none, not even for a.
  EXPECT_THAT(library.takeStatuses(), ElementsAre(Status{"a", Indexed}, Status{"b", Indexed}));
}

TEST_F(Update, ADamagedQueuePutsBothFunctionsInErrorAndCanBeCleared) {
  add({"a"});
  Bytes queue = readFile(dataFile(kQueueFileName));
  queue[4] = 'D';
  writeFile(dataFile(kQueueFileName), queue);
  EXPECT_RAISES(update(), 973);
  EXPECT_EQ(errorIn(KOVFCT_UPDATE), 973);
  EXPECT_EQ(errorIn(KOVFCT_QUEUE), 973);

  resetErrors();
  // Resetting the errors does not repair the file. Clearing the queue does, at the price of the
  // request for a.
  index()->clearScheduledDocuments();
  add({"b"});
  update();
  EXPECT_THAT(documents(), ElementsAre("b"));
}

// The short form tries every so many of the file operations.
int stride() { return longForm() ? 1 : 11; }

TEST_F(Update, LosesNoRequestAndNoStatusWhereverItIsKilled) {
  bool killed = true;
  // Each round kills the update at a later file operation: 0, 11, 22 and so on in the short form.
  // Once an update finishes before reaching its step, killed becomes false and the loop ends after
  // that round. A failure stops it too, because later rounds build on the earlier ones.
  for (int round = 0; killed && !HasFailure(); ++round) {
    const int step = round * stride();
    SCOPED_TRACE(step);
    scheduleRound(round);
    killed = killedAtFileOperation(step, [&] { update(); });
    expectRoundCompletes(round);
  }
}

TEST_F(Update, ReportsEveryFailureOfTheDiskAndLosesNothing) {
  bool failed = true;
  for (int round = 0; failed && !HasFailure(); ++round) {
    const int step = round * stride();
    SCOPED_TRACE(step);
    scheduleRound(round);
    const auto updating = index();
    int operations = 0;
    bool mustBeReported = false;
    int code = 0;
    {
      // The inner block keeps the faults to the update itself; resetting the errors and the
      // completing run need a working disk.
      const FileFaults faults([&](os::FileOperation operation, std::string_view path) {
        // Counts every operation and fails exactly one of them. Returning 0 lets the others
        // through.
        if (operations++ != step) return 0;
        // A work file that has been read back, or one that cannot be removed, loses nothing.
        mustBeReported = operation != os::FileOperation::Remove &&
                         !(operation == os::FileOperation::Close &&
                           path.starts_with(info.get_workPath().view()));
        return ENOSPC;
      });
      code = errorOf([&] { updating->runUpdate(); });
    }
    // Operations are counted from 0, so with step 22 the fault was hit if at least 23 took place.
    // With 22 or fewer the update ran undisturbed and this is the last round.
    failed = operations > step;
    // An update may succeed in spite of the fault, but just where the failed operation could lose
    // nothing.
    EXPECT_TRUE(code != 0 || !mustBeReported);
    resetErrors();
    expectRoundCompletes(round);
  }
}

}  // namespace
}  // namespace orn::test
