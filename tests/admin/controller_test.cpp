// The protocol that the function controllers share, and what the smaller ones add to it.
#include <atomic>
#include <thread>

#include "code/headers/admin/auto_controller.h"
#include "code/headers/admin/clean_controller.h"
#include "code/headers/admin/clear_controller.h"
#include "code/headers/admin/periodic_controllers.h"
#include "code/headers/admin/queue_controller.h"
#include "code/headers/admin/reorg_controller.h"
#include "platform/services/trace.h"
#include "tests/admin/one_index.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using Proxy = KOVIndexCatalogEntryProxy;
using enum IndexFunction;

// Ties a controller to the record it writes and the mutex it holds while it runs. These do not
// match one to one: Clear shares the record of CleanUp, and the four periodic functions share a
// mutex.
struct Function {
  const char* name;
  std::function<ExclusiveCtr&(Proxy&)> controller;
  IndexFunction record;
  KOV_AT_SEM_MUTEX mutex;
};

// The suite takes its test names from this output, so each name must be unique and made of
// characters that a test name allows.
void PrintTo(const Function& function, std::ostream* out) { *out << function.name; }

// The order matters: the rows and columns of the table in ExcludeEachOtherAsTheirMutexesSay follow
// it, so a function added or moved here must be added or moved there too.
const Function kFunctions[] = {
    {"Update", &Proxy::get_updateController, Update, KOV_AT_MUTEX_FUNCTION},
    {"Reorg", &Proxy::get_reorgController, Reorg, KOV_AT_MUTEX_FUNCTION},
    {"CleanUp", &Proxy::get_cleanController, CleanUp, KOV_AT_MUTEX_FUNCTION},
    {"Clear", &Proxy::get_clearController, CleanUp, KOV_AT_MUTEX_FUNCTION},
    {"Queue", &Proxy::get_queueController, Queue, KOV_AT_MUTEX_QUEUE},
    {"Machine", &Proxy::get_autoMachineController, AutoMachine, KOV_AT_MUTEX_AUTO},
    {"PClean", &Proxy::get_pCleanController, PeriodicCleanUp, KOV_AT_MUTEX_PERIODIC},
    {"PReorg", &Proxy::get_pReorgController, PeriodicReorg, KOV_AT_MUTEX_PERIODIC},
    {"PUpdate", &Proxy::get_pUpdateController, PeriodicUpdate, KOV_AT_MUTEX_PERIODIC},
    {"PGID", &Proxy::get_pGIDUpdateController, PeriodicUpdateGID, KOV_AT_MUTEX_PERIODIC},
};

// Runs each test once for every entry of kFunctions. A run shows in three places that must agree:
// the controller's own state, the record on disk and the mutex.
class EveryController : public OneIndex, public testing::WithParamInterface<Function> {
 protected:
  ExclusiveCtr& controller() const { return GetParam().controller(*index_); }
  KOVAtCtr record() const { return onDisk().record(GetParam().record); }
  bool isRunning() const { return isHeld(GetParam().mutex); }
  void resetError() const {
    change([](KOVAtIndexInfo& info) { info.record(GetParam().record).clearError(); });
  }
};

INSTANTIATE_TEST_SUITE_P(, EveryController, testing::ValuesIn(kFunctions),
                         testing::PrintToStringParamName());

TEST_P(EveryController, RecordsHowEachRunEnded) {
  controller().start();
  const KOVTime started = record().get_inProcess();
  EXPECT_TRUE(controller().isStarted() && record().isInProcess() && isRunning());
  controller().stop();
  EXPECT_FALSE(controller().isStarted() || record().isInProcess() || isRunning());
  const KOVTime stopped = record().get_lastStop();
  EXPECT_GT(stopped, started);

  controller().start();
  // A run that ends in error frees the mutex but leaves the reason in the record, and that blocks
  // the next start with 1031 until the error is cleared.
  controller().stopWithError(KOVReason("RD213"));
  EXPECT_FALSE(record().isInProcess() || isRunning());
  EXPECT_EQ(record().get_reason().view(), "RD213");
  EXPECT_RAISES(controller().start(), 1031);

  resetError();
  controller().start();
  // Disabling through a second proxy changes the record while the run is under way. The cancel
  // puts back the times from before the run but must keep this change, so the next start fails
  // with 1030.
  GetParam().controller(*open()).disable();
  controller().cancel();
  EXPECT_FALSE(record().isInProcess() || record().isInError() || isRunning());
  // Both times still come from the first run: neither the run that ended in error nor the
  // cancelled one has replaced them.
  EXPECT_EQ(record().get_lastStart(), started);
  EXPECT_EQ(record().get_lastStop(), stopped);
  EXPECT_RAISES(controller().start(), 1030);
  EXPECT_FALSE(isRunning());
  controller().enable();
  EXPECT_RAISES(controller().check(), 0);
}

TEST_P(EveryController, RefusesASecondStarterUntilTheFirstIsKilled) {
  ChildProcess first([&](Peer& parent) {
    const auto index = open();
    GetParam().controller(*index).start();
    parent.notifyAndHang();
  });
  ASSERT_TRUE(first.await());
  {
    const ShortPauses shortLimits;
    // The queue makes a second starter wait and then reports 1061 when the time is up, hence the
    // shortened pauses; the other functions refuse with 1032.
    EXPECT_RAISES(controller().start(), GetParam().record == Queue ? 1061 : 1032);
  }
  // Neither a repair nor a cancel from a process that did not start the run may touch the record
  // while the starter is alive.
  index_->repairAll();
  controller().cancel();
  EXPECT_TRUE(record().isInProcess());

  first.kill();
  // After the kill, a check is enough to clear the dead run from the record; no start is needed
  // for that.
  controller().check();
  EXPECT_FALSE(record().isInProcess());
  controller().start();
  controller().stop();
  EXPECT_FALSE(record().isInProcess());
}

TEST_P(EveryController, GivesTheRunUpWhenACommitFails) {
  const auto failing = [](const std::function<void()>& step) {
    // The fault lasts until the lambda returns, so it hits the rename that commits the admin file
    // in this one step and the next start works normally.
    const FileFaults faults(os::FileOperation::Rename, kAdminFileName);
    return errorOf(step);
  };
  EXPECT_EQ(failing([&] { controller().start(); }), 1003);
  // A start that cannot be committed must let go of the mutex it has taken, or the function would
  // stay blocked with no run on record.
  EXPECT_FALSE(isRunning() || committed().record(GetParam().record).isInProcess());

  controller().start();
  EXPECT_EQ(failing([&] { controller().cancel(); }), 1003);
  EXPECT_FALSE(isRunning() || controller().isStarted());

  controller().start();
  EXPECT_EQ(failing([&] { controller().stop(); }), 1003);
  EXPECT_FALSE(isRunning() || controller().isStarted());
  EXPECT_THAT(instance_.fileServiceCalls(), testing::IsEmpty());

  // The failure is reported when somebody else is running the function already.
  const auto other = open();
  GetParam().controller(*other).start();
  // This controller has no run of its own, so it adds the error to the record but leaves the
  // in-process mark and the mutex to the proxy that is running.
  controller().stopWithError(KOVReason(Error::FileWrite));
  EXPECT_TRUE(record().isInError() && record().isInProcess() && isRunning());
  GetParam().controller(*other).stop();
}

using Controllers = OneIndex;

// A status can allow reading and still forbid changes, as KOVQUERIES_YES does. The refused calls
// must leave no mutex held and not a byte of the admin file changed.
TEST_F(Controllers, ChangeOnlyAnIndexThatIsActive) {
  KOVCleanCtr& clean = index_->get_cleanController();
  const struct {
    KOVMtIndexStatus status;
    int reading, changing;
  } cases[] = {{KOVQUERIES_YES, 0, 1040},
               {KOVSUSPENDED, 1040, 1040},
               {KOVSTOPPING, 1022, 1022},
               {KOVPREPARED, 1044, 1044}};
  const Bytes before = readFile(adminFile());
  for (const auto& c : cases) {
    setStatus(c.status);
    EXPECT_RAISES(index_->get_searchController(), c.reading);
    EXPECT_RAISES(clean.start(), c.changing);
    EXPECT_RAISES(clean.disable(), c.changing);
  }
  setStatus(KOVACTIVE);
  EXPECT_FALSE(isHeld(KOV_AT_MUTEX_FUNCTION));
  EXPECT_EQ(readFile(adminFile()), before);
}

TEST_F(Controllers, ExcludeEachOtherAsTheirMutexesSay) {
  // Who may start beside the one that runs, in the order of kFunctions; a periodic run has named
  // its function.
  const char* const admitted[] = {
      "....QA....", "....QA....", "....QA....", "....QA....", "URCXQAcrug",
      "URCXQ.crug", "..CXQA....", ".R..QA....", "U...QA....", "U...QA....",
  };
  const auto other = open();
  for (std::size_t i = 0; i < std::size(kFunctions); ++i) {
    ExclusiveCtr& running = kFunctions[i].controller(*index_);
    running.start();
    if (auto* periodic = dynamic_cast<KOVPeriodicFktCtr*>(&running)) {
      // Until a periodic run has named its function, even Update is refused. Once PUpdate has
      // named it, Update is let in, while Reorg stays out.
      EXPECT_RAISES(other->get_updateController().check(), 1032);
      periodic->set_autoMachineState();
    }
    for (std::size_t j = 0; j < std::size(kFunctions); ++j) {
      EXPECT_RAISES(kFunctions[j].controller(*other).check(), admitted[i][j] == '.' ? 1032 : 0)
          << kFunctions[j].name << " beside " << kFunctions[i].name;
    }
    // Alternating the two ways to end covers both for the periodic functions as well: PClean and
    // PUpdate stop, PReorg and PGID cancel, and each must reset the automatic state.
    i % 2 == 0 ? running.stop() : running.cancel();
    EXPECT_EQ(committed().get_auto().state, KOVAUTO_NONE);
  }
}

TEST_F(Controllers, TheQueueRecordsItsSizeOnlyWhenARunEndsWell) {
  KOVQueueCtr& queue = index_->get_queueController();
  queue.start();
  queue.set_qSize(7);
  // A size set during a run stays pending; readers see the former value until stop commits it.
  EXPECT_EQ(queue.get_qSize(), 0);
  EXPECT_RAISES(open()->get_queueController().start(), 1061);
  queue.stop();
  EXPECT_EQ(queue.get_qSize(), 7);

  queue.start();
  queue.set_qSize(8);
  queue.cancel();
  // This run sets no size, so it would record 8 if the cancelled run's pending value were still
  // around.
  queue.start();
  queue.stop();
  queue.start();
  queue.set_qSize(9);
  queue.stopWithError({});
  EXPECT_EQ(onDisk().get_queue().get_qsize(), 7);
}

TEST_F(Controllers, ADisabledQueueStillServesARunningUpdate) {
  open()->get_queueController().disable();
  index_->get_updateController().start();
  EXPECT_RAISES(open()->get_queueController().start(), 1030);
  // The queue is disabled for others, but this proxy has the update running and may still use it;
  // the same start through another proxy has just failed with 1030.
  index_->get_queueController().start();
  index_->get_queueController().stop();
  index_->get_updateController().cancel();
}

TEST_F(Controllers, AWaiterGetsTheQueueBeforeItsHolderGetsItAgain) {
  KOVQueueCtr& queue = index_->get_queueController();
  queue.start();
  ChildProcess waiter([&](Peer&) {
    const auto index = open();
    index->get_queueController().start();
    index->get_queueController().set_qSize(1);
    index->get_queueController().stop();
  });
  // The holder must not let go before the waiter is in line, which the spare mutex shows.
  // Otherwise it could stop and start again before the child had even asked, and would read 0
  // instead of 1.
  ASSERT_TRUE(eventually([&] { return isHeld(KOV_AT_MUTEX_SPARE); }));
  queue.stop();  // needs the element lock, so the waiter does not have it
  queue.start();
  EXPECT_EQ(queue.get_qSize(), 1);
  queue.stop();
  EXPECT_EQ(waiter.wait(), 0);
}

TEST_F(Controllers, WhatFailsOnTheWayToTheQueueIsAFailureOfTheQueue) {
  const auto handler = newHandler();
  // The controller gets a handler of its own, so closing the semaphore set below leaves the
  // handler of index_ alone.
  KOVQueueCtr queue(instance_.environment(), *handler, index_->get_updateController());
  KOVAtElementSemHandler& set = handler->get_semHandler();
  set.close();
  EXPECT_RAISES(queue.start(), Error::QueueMutex);
  // The key is made from a slot number that counts from 0, while positions count from 1.
  set.open(instance_.tables().masterBase.adminSetKey(index_->get_position() - 1));
  queue.start();
  queue.stop();
}

// Once the end of a queue run is committed, the record counts what the run queued, and the run
// has succeeded even when its mutex cannot be let go; so has a cancel, whose record is the one from
// before the run. The trace tells what stands from a run that is given up.
TEST_F(Controllers, TheTraceTellsARunThatStandsFromOneThatIsGivenUp) {
  TempDirectory traceDirectory;
  // The variable has to be set before the trace is initialized. At the end of the test the order
  // reverses: the trace is shut down first, then the variable is restored, and the directory goes
  // last.
  const ScopedVariable traceFile("ORN_TRACE", traceDirectory / "trace");
  KOVTrace::init();
  const ScopeExit endTrace([] { KOVTrace::deinit(); });
  const auto lastRecord = [&] {
    const std::string trace(asText(readFile(traceDirectory / "trace")));
    // Takes the text from the last mention of the controller to the end of the file. If there is
    // none, substr throws and the test fails.
    return trace.substr(trace.rfind("KOVQueueCtr::"));
  };

  KOVQueueCtr& queue = index_->get_queueController();
  const auto endLosingTheMutex = [&](void (KOVQueueCtr::*end)()) {
    const auto thief = newHandler();
    const FileFaults slip([&](os::FileOperation operation, std::string_view path) {
      if (operation == os::FileOperation::Rename && path.ends_with(kAdminFileName)) {
        // A second handler unlocks the queue mutex in the middle of the commit, so the controller
        // finds it gone when it comes to unlock it. The hook then returns 0, which lets the rename
        // go ahead, and the record is written.
        thief->get_semHandler().unlock(KOV_AT_MUTEX_QUEUE);
      }
      return 0;
    });
    (queue.*end)();
  };
  queue.start();
  queue.set_qSize(3);
  endLosingTheMutex(&KOVQueueCtr::stop);
  EXPECT_EQ(onDisk().get_queue().get_qsize(), 3);
  EXPECT_THAT(lastRecord(), testing::StartsWith("KOVQueueCtr::stop()"));
  EXPECT_THAT(lastRecord(), testing::HasSubstr("the end of the run is recorded, and stands"));

  // A cancel puts the record from before the run back, and that stands.
  queue.start();
  queue.set_qSize(5);
  endLosingTheMutex(&KOVQueueCtr::cancel);
  // The pending 5 is dropped and the 3 from the run before stays, although the cancel lost its
  // mutex.
  EXPECT_EQ(onDisk().get_queue().get_qsize(), 3);
  EXPECT_FALSE(onDisk().get_queue().isInProcess());
  EXPECT_THAT(lastRecord(), testing::StartsWith("KOVQueueCtr::cancel()"));
  EXPECT_THAT(lastRecord(), testing::HasSubstr("the cancel is recorded, and stands"));

  {
    const FileFaults faults(os::FileOperation::Rename, kAdminFileName);
    // Here the commit itself fails, so nothing has been recorded that could stand, and the trace
    // must say so.
    EXPECT_RAISES(queue.start(), 1003);
  }
  EXPECT_THAT(lastRecord(), testing::StartsWith("KOVQueueCtr::start()"));
  EXPECT_THAT(lastRecord(), testing::HasSubstr("the run is given up"));
}

TEST_F(Controllers, ManyUsersOfTheQueueTakeTurns) {
  constexpr int kUsers = 8;
  constexpr int kRuns = 5;
  {
    std::vector<std::jthread> users;
    for (int i = 0; i < kUsers; ++i) {
      users.emplace_back([this] {
        const auto index = open();
        KOVQueueCtr& queue = index->get_queueController();
        for (int run = 0; run < kRuns; ++run) {
          queue.start();
          // Reading and raising the size is not atomic in itself; the queue run around it keeps
          // the users apart. Two overlapping runs could both read the same size, and the total
          // would fall short of 8 * 5 = 40.
          queue.set_qSize(queue.get_qSize() + 1);
          queue.stop();
        }
      });
    }
  }
  // The closing brace above has joined the threads, so all the runs are over when the record is
  // read.
  EXPECT_EQ(onDisk().get_queue().get_qsize(), kUsers * kRuns);
}

TEST_F(Controllers, APeriodicRunWritesItsTimesUnlessTheScheduleChanged) {
  KOVPUpdateGIDCtr& periodic = index_->get_pGIDUpdateController();
  struct {
    KOVTime start, next, last;
    std::int32_t repeat;
    std::uint32_t threshold;
  } s;
  const auto look = [&] { periodic.get_schedule(s.start, s.next, s.last, s.repeat, s.threshold); };
  // Starts a run and then changes the schedule behind its back through another proxy and directly
  // in the record, as a user might during a run.
  const auto startAndChangeSchedule = [&] {
    periodic.start();
    open()->get_pGIDUpdateController().set_pitChanged();
    change([](KOVAtIndexInfo& info) { info.get_auto().updateGID.set_repeat(60); });
  };
  periodic.set_lastStart(KOVTime(100));
  periodic.set_nextStart(KOVTime(200));
  periodic.start();
  periodic.stop();

  startAndChangeSchedule();
  look();
  // During the run the controller answers from the schedule it found at the start; the new start
  // time and the repeat of 60 show up once the run has ended.
  EXPECT_TRUE(s.start.isReseted() && s.repeat == 0) << "as it was at the start";
  periodic.cancel();
  look();
  EXPECT_TRUE(!s.start.isReseted() && s.repeat == 60);
  // The cancel keeps the new schedule together with the times that the first run wrote, 100 and
  // 200.
  EXPECT_EQ(s.last, KOVTime(100));
  EXPECT_EQ(s.next, KOVTime(200));

  startAndChangeSchedule();
  periodic.stop();
  look();
  // After a stop both times are empty: those set for the old schedule must not be carried into the
  // changed one.
  EXPECT_TRUE(s.last.isReseted() && s.next.isReseted());
}

TEST_F(Controllers, OnlyAStartForgetsTheRequestToStopTheMachine) {
  KOVAutoCtr& machine = index_->get_autoMachineController();
  for (const auto end : {&KOVAutoCtr::stop, &KOVAutoCtr::cancel}) {
    machine.start();
    // In the second round this also proves that start clears the request, because the first round
    // left it set.
    EXPECT_FALSE(machine.isStop());
    // The request comes through another proxy while the machine runs, and it must outlast the end
    // of that run whether by stop or by cancel.
    open()->get_autoMachineController().set_stop();
    (machine.*end)();
    EXPECT_TRUE(machine.isStop());
  }
}

}  // namespace
}  // namespace orn::test
