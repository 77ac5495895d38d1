// How criteria and free text take their terms, and how they are checked against an index type.
#include "code/headers/search/query_criteria.h"

#include "platform/services/errors.h"
#include "search/query/index_type_name.h"
#include "search/trace.h"

namespace orn {
namespace {

// Criteria keep copies of the arguments given to add, with the operator that joins the terms set
// there, and complies2 later checks them against the index type. The check raises at the first
// thing the index cannot serve: a criterion looks at its section names first, which need a
// document model, and then at its terms. A free text argument holds one cloned term instead and
// refuses n-gram types before anything else. For a negated criterion the check may also rewrite
// the stored argument.
void checkSections(const KOVSectionNames* names, bool documentModel) {
  if (names && !documentModel) raise(Error::SectionsWithoutModel);
}

}  // namespace

KOVQueryCriterion::KOVQueryCriterion(const KOVQueryCriterion& other)
    : KOVQueryCriterionBase(other), argument_(other.argument_) {
  SearchTrace trace(SearchClass::Criterion, "copyCtor");
}

KOVQueryCriterion& KOVQueryCriterion::operator=(const KOVQueryCriterion& other) {
  SearchTrace trace(SearchClass::Criterion, "assignment");
  argument_ = other.argument_;
  return *this;
}

void KOVQueryCriterion::add(KOVSearchArgument& argument) {
  SearchTrace trace(SearchClass::Criterion, "add");
  // A criterion takes a single argument without negated terms; both refusals come before argument_
  // is touched.
  if (argument.hasNegatedTerm() || argument_) raise(Error::BadCriterionArgument);
  argument_.emplace(argument);
  argument_->setOperator(KOVTokenType::Or);
}

void KOVQueryCriterion::complies2(KOVIndexType type, bool documentModel) {
  checkSections(sectionNames(), documentModel);
  if (argument_) argument_->complies2(type);
}

KOVNegatedQueryCriterion::KOVNegatedQueryCriterion(const KOVNegatedQueryCriterion& other)
    : KOVQueryCriterionBase(other), argument_(other.argument_) {
  SearchTrace trace(SearchClass::NegatedCriterion, "copyCtor");
}

KOVNegatedQueryCriterion& KOVNegatedQueryCriterion::operator=(
    const KOVNegatedQueryCriterion& other) {
  SearchTrace trace(SearchClass::NegatedCriterion, "assignment");
  argument_ = other.argument_;
  return *this;
}

void KOVNegatedQueryCriterion::add(KOVSearchArgument& argument) {
  SearchTrace trace(SearchClass::NegatedCriterion, "add");
  if (argument_) raise(Error::BadNegatedArgument);
  argument_.emplace(argument);
  // With And as the operator, the terms a and b now mean "not a and not b". This raises for a term
  // whose separator is kSentence.
  argument_->setNegated();
  argument_->setOperator(KOVTokenType::And);
}

void KOVNegatedQueryCriterion::complies2(KOVIndexType type, bool documentModel) {
  checkSections(sectionNames(), documentModel);
  if (!argument_) return;
  argument_->complies2(type);

  // Here the negation moves from the terms to the sections: "not a and not b" becomes "a or b"
  // with the sections negated. The operator must change in the same step, because "not a and not
  // b" equals "not (a or b)", not "not (a and b)". For n-gram types the terms stay negated.
  if (sections_ && !isNgramIndex(type)) {
    argument_->clearNegated();
    argument_->setOperator(KOVTokenType::Or);
    sections_->setNegated();
  }
}

KOVProximityQueryCriterion::KOVProximityQueryCriterion(const KOVProximityQueryCriterion& other)
    : KOVQueryCriterionBase(other), arguments_(other.arguments_), kind_(other.kind_) {
  SearchTrace trace(SearchClass::ProximityCriterion, "copyCtor");
}

KOVProximityQueryCriterion& KOVProximityQueryCriterion::operator=(
    const KOVProximityQueryCriterion& other) {
  SearchTrace trace(SearchClass::ProximityCriterion, "assignment");
  arguments_ = other.arguments_;
  kind_ = other.kind_;
  return *this;
}

void KOVProximityQueryCriterion::add(KOVSearchArgument& argument) {
  SearchTrace trace(SearchClass::ProximityCriterion, "add");
  // This sets the operator on the caller's own argument before it is stored, while the other two
  // classes change only their copy.
  argument.setOperator(KOVTokenType::Or);
  arguments_.push_back(argument);
}

void KOVProximityQueryCriterion::complies2(KOVIndexType type, bool documentModel) {
  checkSections(sectionNames(), documentModel);
  for (const KOVSearchArgument& argument : arguments_) argument.complies2(type);
}

KOVFreeTextArgument::KOVFreeTextArgument(const KOVFreeTextArgument& other)
    : KOVQueryToken(other), term_(other.term_->clone()), sections_(other.sections_) {}

KOVFreeTextArgument& KOVFreeTextArgument::operator=(const KOVFreeTextArgument& other) {
  if (this != &other) {
    // The clone is made before term_ gives up its old term, so a clone that throws leaves this
    // argument unchanged.
    term_ = other.term_->clone();
    sections_ = other.sections_;
  }
  return *this;
}

void KOVFreeTextArgument::complies2(KOVIndexType type, bool documentModel) {
  SearchTrace trace(SearchClass::FreeTextArgument, "complies2");
  if (isNgramIndex(type)) raise(Error::FeatureUnavailable, "FREETEXT", indexTypeName(kNgramIndex));
  checkSections(sectionNames(), documentModel);
  term_->complies2(type);
}

}  // namespace orn
