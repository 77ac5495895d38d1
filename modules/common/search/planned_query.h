// The internal query of both modules: runs a plan on the indexes of a scope.
#pragma once

#include <deque>
#include <memory>

#include "code/headers/search/found_document_list.h"
#include "code/headers/search/internal_query.h"
#include "modules/common/search/kept_sessions.h"

namespace orn {

class PlannedQuery final : public KOVIntQueryInterface {
 public:
  PlannedQuery(KOVQZEnvironment& environment, KOVSearchScope& scope, QueryPlan plan);

  void search(KOVQZEnvironment& environment, const KOVProcessingConditions& conditions,
              KOVSRL& list) override;
  void search(KOVQZEnvironment& environment, const KOVProcessingConditions& conditions,
              KOVListOfSRLs& lists) override;
  void search(KOVQZEnvironment& environment, const KOVProcessingConditions& conditions,
              KOVBuffer& reply) override;

  void startSearchSession(KOVQZEnvironment& environment, const KOVProcessingConditions& conditions,
                          KOVSRL& list) override;
  int doTheSearch(KOVSRL& list) override;
  void getSlice(KOVSRL& list, std::uint32_t first, std::uint32_t last) override;
  void slicesDone() override {}
  void endSearchSession() override;

  void writeGlobalData(KOVBuffer& reply) override;

 private:
  void start(KOVQZEnvironment& environment, const KOVScopeEntryBase& entry, KOVSRL& list);
  void searchWhole(KOVQZEnvironment& environment, const KOVScopeEntryBase& entry, KOVSRL& list);
  DocumentListKind listKind() const;

  QueryPlan plan_;
  KeptSessions& sessions_;
  const KOVScopeEntryBase* entry_ = nullptr;  // of the index being searched
  KOVSearchCtr* controller_ = nullptr;  // of that index, which refuses to give it once suspended
  std::unique_ptr<SearchSession> session_;  // dropped when it fails
  // One for each index searched. The found documents point into them until they are written.
  std::deque<QueryOutcome> outcomes_;
};

}  // namespace orn
