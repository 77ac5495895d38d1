// The query builder of both modules: turns the tokens of a query into a plan.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "code/headers/search/query_builder.h"
#include "code/headers/search/query_criteria.h"
#include "modules/common/search/query_plan.h"

namespace orn {

// Raises 439 with the name of something that a module does not do.
[[noreturn]] void refuseFeature(std::string_view name);

class QueryPlanner : public KOVIntQueryBuilder, private KOVQueryTokenVisitor {
 public:
  using KOVIntQueryBuilder::KOVIntQueryBuilder;

  std::unique_ptr<KOVIntQueryInterface> construct(KOVQZEnvironment& environment,
                                                  const KOVQueryTokens& tokens) final;

 protected:
  using PlannedTerms = std::vector<std::unique_ptr<PlannedTerm>>;

  // What neither module does has been refused before these are called. `sections` may be null.
  virtual std::unique_ptr<PlannedTerm> planTerm(const KOVSearchTermBase& term,
                                                const KOVSectionNames* sections) = 0;
  // One term for each distinct word.
  virtual PlannedTerms planFreeText(const KOVSearchTermBase& text,
                                    const KOVSectionNames* sections) = 0;
  virtual void checkProximity() const {}

  KOVQZEnvironment& environment() const { return *environment_; }

 private:
  int visit(const KOVBracketToken& token) override;
  int visit(const KOVOperatorToken& token) override;
  int visit(const KOVQueryCriterion& token) override;
  int visit(const KOVNegatedQueryCriterion& token) override;
  int visit(const KOVProximityQueryCriterion& token) override;
  int visit(const KOVFreeTextArgument& token) override;

  enum class Role { Sought, Excluded };
  Condition anyTermOf(const KOVSearchArgument& argument, const KOVSectionNames* sections,
                      Role role);
  Condition add(std::unique_ptr<PlannedTerm> term);
  void append(Condition operand);
  void finishPlan();

  KOVQZEnvironment* environment_ = nullptr;
  QueryPlan plan_;
  std::vector<Condition> openChains_;  // the query itself, then the subqueries not yet closed
  Condition::Join nextJoin_ = Condition::Join::Or;
  Condition freeText_;
};

}  // namespace orn
