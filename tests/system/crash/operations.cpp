/*
 * Lists the operations under test as data: how to prepare a site, what to perform, and what
 * searches find before and after. The preparations build on one another, from an empty index
 * through two generations to a queue with a third batch. The expected contents are computed from
 * the same batches by operator+, so a change to a batch carries through to the expectations.
 * Rehearsal runs the preparation once and the operation many times from the saved files, so an
 * operation may rely only on what is in those files and on a running instance.
 */
#include "tests/system/crash/operations.h"

namespace orn::test {
namespace {

// Three batches, of which the later ones add, replace and delete in each generation before them.
const Content kFirst = {{"a", kOld}, {"b", kOld}, {"c", kOld}, {"d", kOld}, {"e", kOld}};
// Applied to the first batch this leaves seven documents: a with the new word, and c, d, e, f, g
// and h with the old one.
const Content kSecond = {{"a", kNew}, {"b", kDeleted}, {"f", kOld}, {"g", kOld}, {"h", kOld}};
const Content kThird = {
    {"c", kNew}, {"d", kDeleted}, {"f", kNew}, {"g", kDeleted}, {kLongDocument, kNew}};

// Later changes win, and deletions are dropped only after the merge, so deleting an id that is not
// there has no effect.
Content operator+(Content content, const Content& changes) {
  for (const auto& [id, version] : changes) content[id] = version;
  std::erase_if(content, [](const auto& document) { return document.second == kDeleted; });
  return content;
}

Content deletionOf(Content content) {
  for (auto& [id, version] : content) version = kDeleted;
  return content;
}

// These are initialised in the order in which they are written, so each sum has to follow its
// operands.
const Content kEmpty;
const Content kAfterSecond = kFirst + kSecond;
// Six documents remain: a, c, f and the long one with the new word, e and h with the old one.
const Content kAfterThird = kAfterSecond + kThird;
// Both are still in the index after the third batch, so their deletion leaves four documents.
const Content kVanished = {{"e", kDeleted}, {"h", kDeleted}};

void create(CrashSite& site) { site.create(kVictim, kFirstPlace); }

void scheduleFirst(CrashSite& site) {
  create(site);
  site.schedule(kFirst);
}

void build(CrashSite& site) {
  scheduleFirst(site);
  site.run(KOVFCT_UPDATE);
}

void makeTwoGenerations(CrashSite& site) {
  build(site);
  site.apply(kSecond);
}

// Two generations, and a queue that also names a document that will get an indexing message.
void scheduleThird(CrashSite& site) {
  makeTwoGenerations(site);
  site.schedule(kThird);
  // No expected content names this id, so it must never turn up in a search.
  KOVDIDList missing;
  missing.add(KOVDocumentID("missing"), DocumentAction::AddOrReplace);
  site.client().schedule(kVictim, missing);
}

// The documents vanish from the library only, while the index still finds them. CleanUp is
// expected to queue their deletion: searches change with the next update, not with the clean-up
// itself.
void loseDocuments(CrashSite& site) {
  scheduleThird(site);
  for (const auto& [id, version] : kVanished) site.library().remove(id);
}

void scheduleDeletionOfAll(CrashSite& site) {
  makeTwoGenerations(site);
  site.schedule(deletionOf(kAfterSecond));
}

// The next start has to rewrite the master file.
void leaveRemovedRecord(CrashSite& site) {
  site.create("GONE", "gone");
  scheduleThird(site);
  site.client().call(command::kDeleteIndex, "GONE");
}

// Rehearsal::begin has already started everything. Restoring the files kills that instance and
// undoes what its start wrote.
void start(CrashSite& site) {
  site.restoreFiles();  // as they were before any start
  site.startInstanceWatched();
}

auto running(KOVEnumFctCode function) {
  return [function](CrashSite& site) { site.run(function); };
}

// The command is captured by reference and used long after this returns, so it must be an object
// that lives as long as the list of operations.
auto calling(const CommandName& command) {
  return [&command](CrashSite& site) { site.client().call(command, kVictim); };
}

// The other index module, and a library that is told the status of each document.
Operation withNgramsAndStatuses(const char* name, Operation operation) {
  operation.name = name;
  operation.type = kNgramIndex;
  operation.libraryService = RecordingLibrary::kService;
  return operation;
}

std::vector<Operation> listOperations() {
  using enum Worker;
  // No index at all, which differs from kEmpty, an index without documents.
  const Findings absent;
  const Findings queued{kAfterSecond, kAfterThird};
  // With the queue gone, an update changes nothing.
  const Findings idle{kAfterSecond, kAfterSecond};
  const auto update = running(KOVFCT_UPDATE);

  // clang-format off
  const Operation nextUpdate =
      {"Update", BackgroundProgram, scheduleThird, update, queued, {kAfterThird, kAfterThird}};
  const Operation reorganise =
      {"Reorganise", BackgroundProgram, scheduleThird, running(KOVFCT_REORG), queued, queued};
  // Clearing empties the index but keeps the queue. The third batch applied to nothing leaves c, f
  // and the long document, as its deletions have nothing to delete.
  const Operation clear =
      {"Clear", Server, scheduleThird, calling(command::kClearIndex),
       queued, {kEmpty, kEmpty + kThird}};
  return {
      {"Create", Server, [](CrashSite&) {}, create, absent, {kEmpty, kEmpty}},
      {"FirstSchedule", Server, create, [](CrashSite& site) { site.schedule(kFirst); },
       {kEmpty, kEmpty}, {kEmpty, kFirst}, Trait::AllOrNothing},
      {"Schedule", Server, scheduleThird, [](CrashSite& site) { site.schedule(kVanished); },
       queued, {kAfterSecond, kAfterThird + kVanished}, Trait::AllOrNothing},
      {"FirstBuild", BackgroundProgram, scheduleFirst, update, {kEmpty, kFirst}, {kFirst, kFirst}},
      nextUpdate,
      withNgramsAndStatuses("UpdateNgrams", nextUpdate),
      {"UpdateToNothing", BackgroundProgram, scheduleDeletionOfAll, update,
       {kAfterSecond, kEmpty}, {kEmpty, kEmpty}},
      reorganise,
      withNgramsAndStatuses("ReorganiseNgrams", reorganise),
      {"CleanUp", BackgroundProgram, loseDocuments, running(KOVFCT_CLEANUP),
       queued, {kAfterSecond, kAfterThird + kVanished}, Trait::WorksInParts},
      clear,
      withNgramsAndStatuses("ClearNgrams", clear),
      {"ClearQueue", Server, scheduleThird, calling(command::kClearIndexQueue), queued, idle},
      {"Delete", Server, scheduleThird, calling(command::kDeleteIndex),
       queued, absent},
      {"Start", Starter, leaveRemovedRecord, start, queued, queued},
  };
  // clang-format on
}

}  // namespace

// Built on the first call, which has to come after the constants above are initialised, since the
// list copies them.
const std::vector<Operation>& allOperations() {
  static const std::vector<Operation> operations = listOperations();
  return operations;
}

}  // namespace orn::test
