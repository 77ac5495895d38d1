// The engine rig.
#include "tests/indexing/engine_rig.h"

#include "code/eheaders/logical_files.h"
#include "platform/services/scope_guard.h"

namespace orn::test {

// Adding 100000 and dropping the leading 1 pads with zeros: 42 gives 100042 and then "d00042".
// This holds below 100000; 100000 itself would give "d00000" again.
std::string idOf(std::uint32_t number) { return "d" + std::to_string(100000 + number).substr(1); }

EngineRig::EngineRig(KOVIndexType type)
    : info_(instance_.createIndex("RIG", type)), proxy_(instance_.open("RIG")) {}

void EngineRig::initEngine() {
  // The exits are those of the latest run only, as each run begins here.
  engine.exits.clear();
  engine.init(generations.primary, generations.update, info_.get_indexType(), info_.get_indexID(),
              proxy_->get_position(), nullptr);
}

EngineRig::Counts EngineRig::collect(const std::function<void()>& documents) {
  initEngine();
  // Abandons the run only when an exception passes through. The generations below are then not
  // reached and stay as they were.
  const ScopeFailure abandon([&] { engine.abandonRun(); });
  Counts counts;
  engine.abendHandler().run([&] {
    engine.startCollection();
    documents();
    engine.endCollection(counts.first, counts.second);
  });
  // The first run builds the primary generation. Each later one writes the update files that are
  // not in use, so the current ones survive a failure.
  if (generations.primary == kNoGeneration) {
    generations.primary = kGeneration1;
  } else {
    generations.update = otherGeneration(generations.update);
  }
  return counts;
}

EngineRig::Counts EngineRig::reorganise() {
  initEngine();
  const ScopeFailure abandon([&] { engine.abandonRun(); });
  // Neither count starts at a plausible result, so one that the engine fails to set is noticed.
  Counts counts{99, 99};
  engine.abendHandler().run([&] { engine.reorg(counts.first, counts.second); });
  // The reorganisation has merged the update into the other primary generation, so no update
  // generation is left.
  generations = {otherGeneration(generations.primary), kNoGeneration};
  return counts;
}

void EngineRig::add(std::string_view id, std::uint32_t words) {
  engine.startDocument(KOVDocumentID(id));
  engine.addWords(words);
  engine.endDocument();
}

void EngineRig::add(const Numbers& ids) {
  for (const std::uint32_t id : ids) add(idOf(id));
}

void EngineRig::cancel(std::string_view id) {
  // The start alone already gives up an older version of the document, and cancelling does not
  // bring it back.
  engine.startDocument(KOVDocumentID(id));
  engine.cancelDocument();
}

void EngineRig::remove(const Numbers& ids) {
  for (const std::uint32_t id : ids) engine.removeDocument(KOVDocumentID(idOf(id)));
}

std::string EngineRig::workFile(std::string_view logicalName) {
  std::string path;
  EXPECT_EQ(g_fpath(engine.controlBlock(), logicalName, path), 0);
  return path;
}

std::vector<std::string> EngineRig::workFiles() const {
  std::vector<std::string> names = filesIn(info_.get_workPath().str());
  // This file stays in the work directory between runs and is not a leftover of one.
  std::erase(names, "ornkeep.it");
  return names;
}

}  // namespace orn::test
