// The builder and the internal query of the scripted module.
#include "tests/search/scripted_module.h"

#include "code/headers/search/query_builder.h"
#include "code/headers/search/search_scope.h"
#include "platform/services/buffer.h"

namespace orn::test {
namespace {

using Conditions = KOVProcessingConditions;

// Answers searches from a script instead of an index. The module resets the log and makes a
// builder, the builder notes type, mode and scope and makes a query, and the query logs the calls
// that drive it and runs the test's hooks. All three work on the same script by reference, so it
// must outlive them. The documents are simply the numbers from 1 to the hit count.
class ScriptedQuery final : public KOVIntQueryInterface {
 public:
  ScriptedQuery(KOVQZEnvironment& environment, KOVSearchScope& scope, SearchScript& script)
      : KOVIntQueryInterface(environment, scope), script_(script) {}

  void search(KOVQZEnvironment&, const Conditions& conditions, KOVSRL& list) override {
    script_.conditions = conditions;
    doTheSearch(list);
    // Without a session the hits come as a single slice. With no hits the range is 1 to 0, which
    // gives an empty block.
    getSlice(list, 1, script_.hitCount);
  }

  void search(KOVQZEnvironment& environment, const Conditions& conditions,
              KOVListOfSRLs& lists) override {
    for (const auto& entry : scope().entries()) {
      auto list = std::make_unique<KOVSRL>(environment);
      list->setIndex(entry->index());
      list->setStatus(entry->status());
      // An entry that cannot be searched still gets a list, with its index and status but no link
      // to this query, so the lists match the scope in number and order.
      if (entry->isUsable()) {
        list->set_pIntQuery(this);
        search(environment, conditions, *list);
      }
      lists.addSRL(std::move(list));
    }
  }

  void search(KOVQZEnvironment& environment, const Conditions& conditions,
              KOVBuffer& reply) override {
    KOVListOfSRLs lists;
    search(environment, conditions, lists);
    lists.write(reply);
  }

  void startSearchSession(KOVQZEnvironment&, const Conditions& conditions, KOVSRL& list) override {
    // Logged before the hook runs, so a start that fails still shows in the calls.
    log("start");
    script_.conditions = conditions;
    script_.afterStart(list);
  }

  int doTheSearch(KOVSRL& list) override {
    log("search");
    list.get_pIntSRL()->hitCount = script_.hitCount;
    list.get_pDocumentList()->setMaximum(script_.hitCount);
    // Twice the hits, so that a reply that mixes up the two counts is noticed: 250 hits are
    // reported as 500.
    list.get_pDocumentList()->setReportedCount(2 * script_.hitCount);
    // Runs last, so a test can override the counts set above, set a status or raise an error.
    script_.afterSearch(list);
    return 0;
  }

  void getSlice(KOVSRL& list, std::uint32_t first, std::uint32_t last) override {
    // Both ends are inclusive. The range must be logged before the loop, which moves first
    // forward; the loop also stops early if the block is full.
    log(std::to_string(first) + "-" + std::to_string(last));
    EngineOutputWriter writer(DocumentListKind::Boolean);
    while (first <= last && writer.add(std::to_string(first), first)) ++first;
    ByteView output = writer.output();
    list.get_pDocumentList()->readEngineOutput(output);
  }

  void slicesDone() override { log("done"); }
  void endSearchSession() override { log("end"); }
  void writeIndexRelatedData(KOVBuffer& reply) override { reply.putFlag(Item{0x0A01}); }
  void writeGlobalData(KOVBuffer& reply) override { reply.putFlag(Item{0x0A02}); }
  void setCommunicationBlock(ComABlockS* block) override { script_.block = block; }

 private:
  void log(const std::string& call) { script_.calls += (script_.calls.empty() ? "" : " ") + call; }

  SearchScript& script_;
};

class ScriptedBuilder final : public KOVIntQueryBuilder {
 public:
  ScriptedBuilder(KOVSearchScope& scope, KOVQueryType& queryType, int mode,
                  KOVThesSettings* thesaurus, SearchScript& script)
      : KOVIntQueryBuilder(scope, queryType, mode, thesaurus), script_(script) {}

  std::unique_ptr<KOVIntQueryInterface> construct(KOVQZEnvironment& environment,
                                                  const KOVQueryTokens&) override {
    // Appends to the module name that makeQueryBuilder has put there. The statuses are those at
    // the time of the build.
    script_.builtFor += " type=" + std::to_string(queryType().indexType);
    script_.builtFor += " mode=" + std::to_string(mode());
    for (const auto& entry : scope().entries()) {
      script_.builtFor += " " + entry->index().str() + ":" + std::to_string(entry->status());
    }
    return std::make_unique<ScriptedQuery>(environment, scope(), script_);
  }

 private:
  SearchScript& script_;
};

}  // namespace

std::unique_ptr<KOVIntQueryBuilder> ScriptedModule::makeQueryBuilder(
    KOVSearchScope& scope, KOVQueryType& queryType, int mode, KOVThesSettings* thesaurus) const {
  // Starting afresh here makes the log cover the latest search alone. If the module is not asked,
  // both strings keep what they held. The method can be const because the script is held by
  // reference.
  script_.builtFor = name_;
  script_.calls.clear();
  return std::make_unique<ScriptedBuilder>(scope, queryType, mode, thesaurus, script_);
}

}  // namespace orn::test
