// From a row of tokens to a tree of conditions.
#include "modules/common/search/query_planner.h"

#include <utility>

#include "modules/common/search/planned_query.h"

namespace orn {
namespace {

using Kind = Condition::Kind;
using Join = Condition::Join;

// Turns the tokens of a query into a plan: each token is visited in turn, its terms are numbered,
// and its condition goes to the innermost open chain. openChains_ works as a stack with the query
// itself at the bottom, and nextJoin_ carries the last operator to the next operand. Free text is
// gathered apart in freeText_, and finishPlan decides whether it becomes the condition or just
// supplies the ranking. construct moves the plan out at the end, so a planner serves one query.
void refuseWhatNoModuleDoes(const KOVSearchTermBase& term) {
  const KOVSearchTermQualifier& qualifier = term.qualifier();
  const MatchKind kind = qualifier.kind;
  if (term.kind() == TermKind::Features) refuseFeature("FEATURE");
  if (kind == MatchKind::Feature || kind == MatchKind::Kind3 || kind == MatchKind::Kind4) {
    refuseFeature("KIND");
  }
  if (qualifier.subt) refuseFeature("SUBT");
  if (qualifier.separator.kind() != KOVSentenceSeparator::kAnywhere) refuseFeature("SEPARATOR");
  if (qualifier.level != KOVSearchTermQualifier::kNoLevel) refuseFeature("LEVEL");
  if (qualifier.restricted) refuseFeature("RESTRICTED");
  if (qualifier.estem) refuseFeature("ESTEM");
}

Kind kindOfProximity(KOVTokenType type) {
  // The same document needs no positions: a chain joined by And already asks for one term of each
  // argument.
  if (type == KOVTokenType::SameDocument) return Kind::Chain;
  return type == KOVTokenType::SameParagraph ? Kind::SameParagraph : Kind::SameSentence;
}

void appendTo(Condition& chain, Condition operand, Join join) {
  operand.join = chain.operands.empty() ? Join::Or : join;
  chain.operands.push_back(std::move(operand));
}

}  // namespace

void refuseFeature(std::string_view name) { raise(Error::FeatureUnavailable, name); }

std::unique_ptr<KOVIntQueryInterface> QueryPlanner::construct(KOVQZEnvironment& environment,
                                                              const KOVQueryTokens& tokens) {
  // Set before the tokens are visited, because planTerm and planFreeText may ask for
  // environment().
  environment_ = &environment;
  openChains_.emplace_back();
  for (const auto& token : tokens) token->accept(*this);
  finishPlan();
  return std::make_unique<PlannedQuery>(environment, scope(), std::move(plan_));
}

void QueryPlanner::finishPlan() {
  plan_.hasFreeText = queryType().hasFreeText();
  plan_.order = plan_.hasFreeText || mode() != 0 ? Order::ByScore : Order::ByNumber;
  plan_.condition = std::move(openChains_.front());
  if (!plan_.hasFreeText) return;

  // When there is free text, its words alone rank, and the terms gathered from criteria are
  // dropped. If criteria exist as well, they still decide what matches, and the words affect only
  // the score.
  plan_.rankingTerms.clear();
  for (const Condition& word : freeText_.operands) plan_.rankingTerms.push_back(word.term);
  if (!queryType().hasCriteria()) {
    // The loop above reads these operands, so they can be moved only now.
    plan_.condition = std::move(freeText_);
    plan_.order = Order::ByShare;
  }
}

int QueryPlanner::visit(const KOVBracketToken& token) {
  if (token.tokenType() == KOVTokenType::StartSubquery) {
    // Operators inside the brackets overwrite nextJoin_, so the chain keeps the one that stood
    // before it. In A And (B Or C), the closing bracket brings back And, and the subquery is not
    // joined to A by the inner Or.
    openChains_.push_back({.join = nextJoin_});
    return 0;
  }
  Condition subquery = std::move(openChains_.back());
  // Popped before append, which adds to the last open chain; that must now be the enclosing one.
  openChains_.pop_back();
  nextJoin_ = subquery.join;
  append(std::move(subquery));
  return 0;
}

int QueryPlanner::visit(const KOVOperatorToken& token) {
  nextJoin_ = token.tokenType() == KOVTokenType::And ? Join::And : Join::Or;
  return 0;
}

int QueryPlanner::visit(const KOVQueryCriterion& token) {
  append(anyTermOf(*token.argument(), token.sectionNames(), Role::Sought));
  return 0;
}

int QueryPlanner::visit(const KOVNegatedQueryCriterion& token) {
  // With section names the negation belongs to them: the terms are sought, outside the sections.
  if (token.sectionNames()) {
    append(anyTermOf(*token.argument(), token.sectionNames(), Role::Sought));
    return 0;
  }
  Condition negation{Kind::Not};
  // Excluded keeps these terms out of rankingTerms, so a word that the query rules out adds
  // nothing to a score.
  negation.operands.push_back(anyTermOf(*token.argument(), nullptr, Role::Excluded));
  append(std::move(negation));
  return 0;
}

int QueryPlanner::visit(const KOVProximityQueryCriterion& token) {
  checkProximity();
  Condition near{kindOfProximity(token.tokenType())};
  for (const KOVSearchArgument& argument : token.arguments()) {
    // Or within an argument and And between arguments: this is the shape that the paragraph and
    // sentence kinds require.
    appendTo(near, anyTermOf(argument, token.sectionNames(), Role::Sought), Join::And);
  }
  append(std::move(near));
  return 0;
}

int QueryPlanner::visit(const KOVFreeTextArgument& token) {
  refuseWhatNoModuleDoes(token.term());
  for (auto& word : planFreeText(token.term(), token.sectionNames())) {
    appendTo(freeText_, add(std::move(word)), Join::Or);
  }
  return 0;
}

Condition QueryPlanner::anyTermOf(const KOVSearchArgument& argument,
                                  const KOVSectionNames* sections, Role role) {
  Condition any;
  for (const auto& term : argument.terms()) {
    refuseWhatNoModuleDoes(*term);
    appendTo(any, add(planTerm(*term, sections)), Join::Or);
    if (role == Role::Sought) plan_.rankingTerms.push_back(any.operands.back().term);
  }
  return any;
}

Condition QueryPlanner::add(std::unique_ptr<PlannedTerm> term) {
  // A reply names a term by its number plus 1 in 16 bits. The last of 65535 terms has number 65534
  // and key 65535; one more would wrap to key 0.
  if (plan_.terms.size() == kMostTerms) raise(Error::QueryTooDeep, "too many terms");
  plan_.terms.push_back(std::move(term));
  return {Kind::Term, static_cast<TermNumber>(plan_.terms.size() - 1)};
}

void QueryPlanner::append(Condition operand) {
  appendTo(openChains_.back(), std::move(operand), nextJoin_);
}

}  // namespace orn
