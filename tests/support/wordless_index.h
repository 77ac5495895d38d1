// The index object of the test module: it keeps track of documents, and indexes none of their
// words.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "code/headers/admin/entry_proxy.h"
#include "code/headers/indexing/index_interface.h"
#include "tests/support/bare_engine.h"

namespace orn::test {

// Each byte of a document's text counts as a word.
class WordlessIndex final : public KOVIndexInterface {
 public:
  // A document with this text is cancelled, with the reason 823.
  static constexpr std::string_view kTextToCancel = "too many words";

  WordlessIndex(KOVQZEnvironment& environment, const KOVIndexID& id, KOV_PROCESS_TYPE type);

  BareEngine& bareEngine() const { return static_cast<BareEngine&>(engine()); }
  // One pass; true when the limit cut it short.
  bool runUpdate() { return updateIndex(get_pCEP()->get_updateController()); }

  std::uint32_t wordLimit = UINT32_MAX;
  // The module's steps as they were reached, such as "startUpdate" or "index NAME".
  std::vector<std::string> steps;
  std::function<void(const std::string& step)> onStep;

 private:
  void pass(const std::string& step);

  void startUpdate(KOVUpdateCtr&) override { pass("startUpdate"); }
  DocumentStatus indexDocument(KOVDocument& document, std::uint32_t& reason) override;
  bool updateLimitReached(std::uint32_t words, KOVActiveDB) override { return words >= wordLimit; }
  void endUpdateRun() override { pass("endUpdateRun"); }
  void endUpdate(std::uint32_t documents) override {
    pass("endUpdate " + std::to_string(documents));
  }
  void startReorg(KOVReorgCtr&) override { pass("startReorg"); }
  void endReorg() override { pass("endReorg"); }
  void cleanUpScheduled() override { pass("cleanUpScheduled"); }
};

}  // namespace orn::test
