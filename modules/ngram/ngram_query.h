// The query builder of the n-gram module.
#pragma once

#include "modules/common/search/query_planner.h"

namespace orn {

// Turns a search term into a planned lookup of character pairs. Free text and proximity are
// answered with a refusal, so planTerm is the one override that yields a plan.
class KOVVRDInternalQB final : public QueryPlanner {
 public:
  using QueryPlanner::QueryPlanner;

 private:
  std::unique_ptr<PlannedTerm> planTerm(const KOVSearchTermBase& term,
                                        const KOVSectionNames* sections) override;
  PlannedTerms planFreeText(const KOVSearchTermBase&, const KOVSectionNames*) override {
    refuseFeature("FREETEXT");
  }
  void checkProximity() const override { refuseFeature("PROXIMITY"); }
};

}  // namespace orn
