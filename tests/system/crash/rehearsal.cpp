/*
 * Plays one operation repeatedly from the same saved files and checks what a fault leaves behind.
 * The constructor prepares the files, records the steps of a trouble-free run and notes how many
 * files are usual afterwards. For each trouble, suffer restores the files, arms the seam board,
 * performs the operation and derives which effect is admissible. It then applies the sequel, and
 * goOn compares the findings with the expected states and puts the index through further work. The
 * board's steps are read until the power loss has been worked out, so they must not be reset
 * before that.
 */
#include "tests/system/crash/rehearsal.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "tests/system/crash/durability.h"

namespace orn::test {
namespace {

// The second index is never operated on, so it has to look the same after each trouble.
const Content kOfBystander = {{"x", kOld}, {"y", kNew}};
constexpr char kLateDocument[] = "z";

// Getting rid of a file that is no longer needed may fail without a word.
bool onlyTidiesUp(const FileStep& step) {
  return step.operation == os::FileOperation::Remove ||
         (step.operation == os::FileOperation::Close && step.sizeBefore == FileStep::kMissing);
}

}  // namespace

// saveFiles comes after the preparation and leaves everything killed; begin starts it again from
// those files.
Rehearsal::Rehearsal(const Operation& operation)
    : operation_(operation), site_(operation.type, operation.libraryService) {
  site_.create(kBystander, "other");
  site_.apply(kOfBystander, kBystander);
  operation_.prepare(site_);
  site_.saveFiles();

  begin();
  site_.board().watch();
  operation_.perform(site_);
  site_.board().stopWatching();
  // Copied, because the board is watched anew for each trouble.
  steps_.assign(site_.board().steps().begin(), site_.board().steps().end());
  EXPECT_FALSE(steps_.empty());
  bringBackWhatDied();
  goOn(Effect::Present);
  // Counted after goOn, because suffer also counts after goOn and the further work changes the
  // files.
  usualFileCount_ = site_.filesAt(place_).size();
}

void Rehearsal::suffer(const Trouble& trouble, std::size_t step) {
  begin();
  site_.board().watch(trouble.fault, step, processOf(trouble.target));
  // The error is swallowed here on purpose: whether it was admissible is judged by what follows.
  const bool acknowledged = errorOf([&] { operation_.perform(site_); }) == 0;
  ASSERT_GT(site_.board().steps().size(), step) << "the trouble never came";
  const Effect effect = trouble.fault == Fault::Kill
                            ? surviveKill(trouble, step)
                            : surviveDiskFailure(steps_[step], acknowledged);

  if (trouble.sequel == Sequel::Deletion) return expectDeletionToLeaveNothing();
  if (trouble.sequel != Sequel::InstanceStaysUp) site_.killEverything();
  // The files are cut only once no process is left that could write to them.
  if (trouble.sequel == Sequel::PowerLoss) losePower(step);
  bringBackWhatDied();
  // Only a failing disk may leave errors that need resetting. After a kill the work has to go on
  // without that.
  if (trouble.fault != Fault::Kill) resetErrors();
  goOn(effect);
  // Their names depend on the number of generations that there have been.
  EXPECT_THAT(site_.filesAt(place_), testing::SizeIs(usualFileCount_));
}

// The searches leave sessions open on the old generations, as in a server that is in use.
void Rehearsal::begin() {
  // Watching ends first, so that an old fault cannot strike the start. Old statuses are thrown
  // away, or they would count as reports of this run.
  site_.board().stopWatching();
  site_.restoreFiles();
  site_.startEverything();
  site_.library().takeStatuses();
  server_ = site_.instance().server().pid();
  place_ = kFirstPlace;
  EXPECT_EQ(site_.view(), operation_.before.found);
  EXPECT_EQ(site_.view(kBystander), kOfBystander);
}

// A worker may be a background program that does not exist yet when the watch begins, so there is
// no process number to give.
int Rehearsal::processOf(Target target) {
  if (target == Target::Daemon) return site_.instance().tables().masterBase.get_daemon().pid();
  return target == Target::Server ? server_ : 0;
}

Rehearsal::Effect Rehearsal::surviveKill(const Trouble& trouble, std::size_t step) {
  const bool stepOfServer = site_.board().steps()[step].process == server_;
  if (trouble.target == Target::Worker) {
    site_.board().stopWatching();
    // The killed server has to be waited for before bringBackWhatDied asks whether it is alive.
    if (stepOfServer) site_.instance().server().wait();
    return Effect::Either;
  }

  // The worker goes on, and so do searches.
  if (trouble.target == Target::Server) site_.instance().startServer(kServerTasks);
  expectBeforeOrAfter();
  // The first step was taken by the worker, which was not the target. Since it survives, its
  // operation has to be complete when it ends.
  site_.awaitEndOf(site_.board().steps().front().process);
  site_.board().stopWatching();
  return Effect::Present;
}

Rehearsal::Effect Rehearsal::surviveDiskFailure(const FileStep& step, bool acknowledged) {
  EXPECT_TRUE(!acknowledged || onlyTidiesUp(step)) << "the failure passed for a success";
  // The operation Start kills the server that begin had started, so there the old process has to
  // be gone.
  EXPECT_EQ(OsClProcess(server_).isAlive(), operation_.worker != Worker::Starter);
  if (operation_.worker != Worker::Starter) expectBeforeOrAfter();
  site_.board().stopWatching();
  if (acknowledged) return Effect::Present;
  return operation_.trait == Trait::AllOrNothing ? Effect::Absent : Effect::Either;
}

// The step of the kill never happened. Those after it are the server's, which repairs the marks of
// a background program.
void Rehearsal::losePower(std::size_t step) {
  Disk disk;
  for (const FileStep& taken : site_.board().steps().first(step)) disk.take(taken);
  for (const FileStep& taken : site_.board().steps().subspan(step + 1)) disk.take(taken);
  disk.losePower();
}

// Only the server is looked at; while it lives, nothing is started.
void Rehearsal::bringBackWhatDied() {
  if (!OsClProcess(site_.instance().server().pid()).isAlive()) site_.startEverything();
}

void Rehearsal::resetErrors() {
  // The index may be missing, after a deletion or a creation that failed.
  if (!victimExists()) return;
  for (const auto function : {KOVFCT_QUEUE, KOVFCT_UPDATE, KOVFCT_REORG, KOVFCT_CLEANUP}) {
    site_.client().changeFunction(kVictim, function, FunctionAction::ResetError);
  }
}

bool Rehearsal::victimExists() {
  return std::ranges::count(site_.instance().indexNames(), kVictim) > 0;
}

void Rehearsal::expectDeletionToLeaveNothing() {
  bringBackWhatDied();
  site_.client().call(command::kDeleteIndex, kVictim);
  // filesAt returns a sorted set, so the order is fixed. Nothing but the two directories may
  // remain.
  EXPECT_THAT(site_.filesAt(place_), testing::ElementsAre("data", "scratch"));
}

void Rehearsal::goOn(Effect effect) {
  if (effect == Effect::Either && operation_.trait == Trait::WorksInParts) {
    operation_.perform(site_);
    effect = Effect::Present;
  }
  // Without an index both views stay unset, which equals the findings of an absent index.
  Findings findings{site_.view()};
  if (findings.found) {
    expectCountsOf(*findings.found);
    site_.run(KOVFCT_UPDATE);
    findings.afterUpdate = site_.view();
  }
  if (effect == Effect::Absent) {
    EXPECT_EQ(findings, operation_.before) << "a failure left an effect";
  } else if (effect == Effect::Present || findings != operation_.before) {
    EXPECT_EQ(findings, operation_.after);
  }

  if (!findings.found) createAgain();
  const Content content = findings.afterUpdate.value_or(Content());
  takeFurtherWork(content);
  expectStatusesOfChanges(content);
  EXPECT_EQ(site_.view(kBystander), kOfBystander);
}

void Rehearsal::expectBeforeOrAfter() {
  EXPECT_THAT(site_.view(), testing::AnyOf(operation_.before.found, operation_.after.found));
}

void Rehearsal::expectCountsOf(const Content& content) {
  const IndexCounts counts = site_.client().counts(kVictim);
  EXPECT_EQ(counts.primaryDocuments + counts.secondaryDocuments, content.size());
}

// A library with a status exit hears of each document that was indexed, once at least.
void Rehearsal::expectStatusesOfChanges(const Content& now) {
  if (operation_.libraryService != std::string_view(RecordingLibrary::kService)) return;
  Content unreported = now;
  // Documents unchanged since before need no report. For UpdateNgrams these are a, e and h, which
  // leaves c, f and the long one. The dereference relies on operations with this library starting
  // from an existing index.
  std::erase_if(unreported, [&](const auto& document) {
    return std::ranges::count(*operation_.before.found, document) > 0;
  });
  for (const ReportedStatus& status : site_.library().takeStatuses()) unreported.erase(status.id);
  EXPECT_THAT(unreported, testing::IsEmpty());
}

// The remains of the old index may still guard its directories.
void Rehearsal::createAgain() {
  const int error = errorOf([&] { site_.create(kVictim, place_); });
  if (error == 0) return;
  EXPECT_EQ(error, static_cast<int>(Error::DirectoryInUse));
  // The file count has to look at the new directories from here on; begin sets the place back.
  place_ = "second";
  site_.create(kVictim, place_);
}

// Two generations, and a reorganisation of them.
void Rehearsal::takeFurtherWork(Content content) {
  // An empty index needs one more update to get its two generations.
  if (content.empty()) site_.apply({{kLateDocument, kOld}});
  site_.apply({{kLateDocument, kNew}});
  site_.run(KOVFCT_REORG);
  content[kLateDocument] = kNew;
  EXPECT_EQ(site_.view(), content);
  expectCountsOf(content);
  EXPECT_EQ(site_.client().counts(kVictim).queued, 0);
  site_.client().call(command::kDeleteIndexingMessages, kVictim);
}

}  // namespace orn::test
