// One index in a real instance, fed by the recording library.
#pragma once

#include <gmock/gmock.h>

#include "code/headers/admin/administration.h"
#include "code/headers/indexing/index_factory.h"
#include "tests/indexing/requests.h"
#include "tests/indexing/stored_index.h"
#include "tests/support/instance.h"
#include "tests/support/recording_library.h"
#include "tests/support/wordless_index.h"

namespace orn::test {

// Creates one physical index named DOCS for each test and gives derived tests short calls to queue
// documents, run the update and read back what is stored. The helpers make a fresh index or
// administration object per call, so one step reaches the next through the stored state and not
// through an object kept in memory. Control runs from add(), which fills the library and the
// queue, through update() to the readers such as documents() and errorIn().
class PipelineFixture : public ::testing::Test {
 protected:
  explicit PipelineFixture(const IndexModules& modules = testModules(),
                           std::string_view service = RecordingLibrary::kService,
                           KOVIndexType type = kDefaultIndexType)
      : instance({}, modules), info(instance.infoFor("DOCS", type)) {
    KOVIndexInterface::createPhysical(instance.environment(), info, library.info(service));
  }

  // A new object, as each command and each background program makes one.
  std::unique_ptr<WordlessIndex> index() const {
    return std::make_unique<WordlessIndex>(instance.environment(), id, KOV_FOREGROUND);
  }
  void schedule(const Requests& requests) const { index()->schedule(listOf(requests)); }
  // Puts documents of one word into the library, and schedules them.
  void add(const std::vector<std::string>& ids) const {
    Requests requests;
    for (const std::string& name : ids) {
      // The text is in the library before its request is scheduled, so an update finds it there.
      library.put(name, "x");
      requests.push_back("+" + name);
    }
    schedule(requests);
  }
  // runUpdate() returns true when the word limit cut the pass short, so this expects a single pass
  // to finish.
  void update() const { EXPECT_FALSE(index()->runUpdate()); }

  std::unique_ptr<KOVAdministration> state() const {
    auto administration = std::make_unique<KOVAdministration>(instance.environment(), id);
    administration->init();
    administration->refresh();
    return administration;
  }
  // 0 when the function is not in error.
  int errorIn(KOVEnumFctCode function) const {
    const auto administration = state();
    // The status comes from `administration`, so that local has to outlive the reference.
    const KOVFunctionStatus& status = *administration->get_functionStatus(function);
    return status.isInError() ? static_cast<int>(status.get_error().code()) : 0;
  }
  void change(KOVEnumFctCode function, void (KOVFunctionStatus::*how)()) const {
    const auto administration = state();
    (administration->get_functionStatus(function)->*how)();
    // The changed object is dropped on return, and state() loads a new one next time, so the
    // change must be handed over here.
    administration->set();
  }
  void resetErrors() const {
    for (const KOVEnumFctCode function :
         {KOVFCT_QUEUE, KOVFCT_UPDATE, KOVFCT_REORG, KOVFCT_CLEANUP}) {
      change(function, &KOVFunctionStatus::resetError);
    }
  }

  // The ids of the live documents, read from the data sets.
  std::vector<std::string> documents() const {
    Generations generations;
    state()->get_currentDB(generations.primary, generations.update);
    // An index without a primary generation has no data sets to open.
    if (generations.primary == kNoGeneration) return {};
    const auto handle = index();
    const StoredIndex stored(id, handle->getPosition(), generations);
    std::vector<std::string> ids;
    for (const auto& [name, number] : stored.live) ids.push_back(name);
    return ids;
  }
  std::vector<std::string> idsWithMessages() const {
    KOVDETDocEntryList messages;
    index()->getIndexingMSGS(messages);
    EXPECT_EQ(state()->get_docErrorCount(), messages.size());
    std::vector<std::string> ids;
    for (const KOVDETDocEntry& message : messages) ids.push_back(message.id);
    return ids;
  }
  // No separator is put between the two parts.
  std::string dataFile(std::string_view name) const { return info.get_dataPath() + name; }

  // `info` is built from `instance`, so `instance` must stay declared before it.
  TestInstance instance;
  RecordingLibrary library;
  // Must be the name given to infoFor() in the constructor, or the helpers would open another
  // index than the one created.
  const KOVIndexID id{"DOCS"};
  const KOVIndexInfo info;
};

}  // namespace orn::test
