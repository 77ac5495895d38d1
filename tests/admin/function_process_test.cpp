// Starting the background program, with a script in its place.
#include "code/headers/admin/function_process.h"

#include <sys/stat.h>

#include <thread>

#include "code/headers/admin/process_services.h"
#include "code/headers/admin/update_controller.h"
#include "tests/support/instance.h"

namespace orn::test {
namespace {

// The script is launched in place of the background program and only records its arguments. Where
// a test needs the program's behaviour, a child process waits for that record and then acts on the
// index itself.
class FunctionProcess : public testing::Test {
 protected:
  FunctionProcess() {
    // The arguments go to a second file that is then renamed, so the name that awaitArguments()
    // looks for appears only when its content is complete.
    writeFile(script_,
              "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.new\" && mv \"$0.new\" \"$0.seen\"\n");
    chmod(script_.c_str(), S_IRWXU);
    instance_.createIndex("DOCS");
    index_ = instance_.open("DOCS");
    index_->get_indexType();  // asks the daemon for a slot while the limits are still long
  }

  // Removes the record once read, so that the next call waits for a new launch and not for the old
  // file.
  std::string awaitArguments() const {
    const std::string seen = script_ + ".seen";
    EXPECT_TRUE(eventually([&] { return os::exists(seen); }));
    const Bytes arguments = readFile(seen);
    os::removeFile(seen);
    return std::string(asText(arguments));
  }

  // Besides the count of background processes, this claims the place through another proxy, from a
  // thread of its own. The expected 0 means that no error is raised. The claim is abandoned at
  // once, so the check can be repeated.
  void expectNothingClaimed() const {
    EXPECT_EQ(instance_.tables().pidTable.get_numberOfBackProcesses(), 0);
    std::thread([&] {
      const ShortPauses shortPauses;
      const auto other = instance_.open("DOCS");
      EXPECT_RAISES(other->resetProc(), 0);
      other->abandonProc();
    }).join();
  }

  // The order matters: the script's path is built from the instance and the debugger variable from
  // the path. In destruction the proxy goes before the instance it belongs to.
  TestInstance instance_;
  std::unique_ptr<KOVIndexCatalogEntryProxy> index_;
  std::string script_ = instance_ / "stand-in";
  ScopedVariable debugger_{"ORNDBGPGM", script_};
  ScopedVariable programs_{"ORNDBGMOD", "other.exe ornqzbck.exe"};
};

TEST_F(FunctionProcess, ReturnsOnceTheProgramHasTakenOverItsPlace) {
  KOVReorgProcess reorg(instance_.environment(), *index_);
  KOVUpdateProcess update(instance_.environment(), *index_);
  KOVCleanUpProcess cleanUp(instance_.environment(), *index_);
  const std::pair<KOVFuncProcess*, const char*> cases[] = {
      {&reorg, "REORG"}, {&update, "UPDATE"}, {&cleanUp, "CLEANUP"}};
  for (const auto& c : cases) {
    // The child has to exist before start(), which does not return until somebody has taken over
    // the place.
    ChildProcess program([&](Peer& parent) {
      // The debugger receives the path of the real program first and then that program's own
      // arguments, as in "<program>|<instance>|REORG|DOCS|".
      EXPECT_EQ(awaitArguments(), os::programPath("ornqzbck") + '|' + instance_.location().str() +
                                      '|' + c.second + "|DOCS|");
      const auto index = instance_.open("DOCS", KOV_BACKGROUND);
      index->releaseProc();
      parent.await();
    });
    c.first->init();
    c.first->start();
    // One access is the starter's proxy, the other the child's, which is kept open until it is
    // notified.
    EXPECT_EQ(KOVMtEntryAccess::get_entry(index_->get_position()).get_accessCounter(), 2);
    program.notify();
    EXPECT_EQ(program.wait(), 0);
    expectNothingClaimed();
  }
}

TEST_F(FunctionProcess, ReturnsOnlyWhenTheNextStartWouldBeRefused) {
  ChildProcess program([&](Peer& parent) {
    awaitArguments();
    const auto index = instance_.open("DOCS", KOV_BACKGROUND);
    // Unlike releaseProc(), this must keep the starter waiting until a function runs. If start()
    // returned during the pause below, the reorganisation would not be refused with 1032.
    index->releaseProcOnceRunning();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // for a hasty starter to go on
    index->get_updateController().start();
    parent.await();
  });
  KOVUpdateProcess update(instance_.environment(), *index_);
  update.init();
  update.start();
  EXPECT_RAISES(KOVReorgProcess(instance_.environment(), *index_).init(), 1032);
  program.notify();
  EXPECT_EQ(program.wait(), 0);
}

TEST_F(FunctionProcess, AProgramThatNeverRunsDoesNotKeepItsStarterWaiting) {
  KOVUpdateProcess update(instance_.environment(), *index_);
  update.init();
  ChildProcess program([&](Peer&) {
    awaitArguments();
    // The proxy is a temporary and ends with this statement, before any function was started. The
    // starter must notice that and return.
    instance_.open("DOCS", KOV_BACKGROUND)->releaseProcOnceRunning();
  });
  update.start();
  EXPECT_EQ(program.wait(), 0);
  expectNothingClaimed();
}

TEST_F(FunctionProcess, AStartThatFailsGivesBackItsClaims) {
  const auto startUpdate = [&] {
    KOVUpdateProcess process(instance_.environment(), *index_);
    process.init();
    process.start();
  };
  const ShortPauses shortPauses;
  // The script runs but nobody takes over the place, so the wait ends with 1061. The arguments
  // read next show that the launch itself had worked.
  EXPECT_RAISES(startUpdate(), 1061);
  awaitArguments();
  expectNothingClaimed();

  os::removeFile(script_);
  EXPECT_RAISES(startUpdate(), 1129);
  expectNothingClaimed();

  index_->get_updateController().disable();
  EXPECT_RAISES(startUpdate(), 1030);
  index_->get_updateController().enable();

  index_->suspendReadOnly();
  EXPECT_RAISES(startUpdate(), 1039);
  expectNothingClaimed();
}

TEST_F(FunctionProcess, OnlyTheNamedProgramsRunUnderTheDebugger) {
  // This name is not in ORNDBGMOD, so the script does not step in and the missing program itself
  // is reported.
  EXPECT_RAISES(KOVProcessServices::startSyncProcess("missing.exe"), 1129);
  KOVProcessServices::startSyncProcess("other.exe", "a b", nullptr, "c");
  // The null argument is left out, and "a b" arrives as one argument in spite of its blank.
  EXPECT_EQ(awaitArguments(), os::programPath("other") + "|a b|c|");
}

}  // namespace
}  // namespace orn::test
