// The grammar's actions above the terms: attributes, scope, conditions, criteria and sections.
// The casts rest on the grammar, which calls each action only inside the part it belongs to.
#include "search/parser/query_scanner.h"

namespace orn {
namespace {

// Assembles the parts of the query in the scanner's members and hands each to query_ when the
// grammar closes it: a scope entry in entry_, a criterion in criterion_, and the processing
// conditions in conditions_. A begin action has to come before the matching add and end actions,
// which dereference what it made. Section names wait in pendingSections_ until the next criterion
// or free text takes them.
std::unique_ptr<KOVQueryCriterionBase> makeCriterion(KOVTokenType type) {
  switch (type) {
    case KOVTokenType::Criterion:
      return std::make_unique<KOVQueryCriterion>();
    case KOVTokenType::NegatedCriterion:
      return std::make_unique<KOVNegatedQueryCriterion>();
    default:
      return std::make_unique<KOVProximityQueryCriterion>(type);
  }
}

// The query copies a criterion by its static type, so the cast must name the real class. These
// cases therefore have to match those of makeCriterion().
void addCriterion(KOVQuery& query, const KOVQueryCriterionBase& criterion) {
  switch (criterion.tokenType()) {
    case KOVTokenType::Criterion:
      return query.add(static_cast<const KOVQueryCriterion&>(criterion));
    case KOVTokenType::NegatedCriterion:
      return query.add(static_cast<const KOVNegatedQueryCriterion&>(criterion));
    default:
      return query.add(static_cast<const KOVProximityQueryCriterion&>(criterion));
  }
}

}  // namespace

void KOVQueryInputScanner::setDefaults(Ccsid ccsid, std::uint16_t language) {
  // The current values are set as well as the defaults, because finishTerm() returns to the
  // defaults only after a term. Otherwise the first term would miss them.
  ccsid_ = defaultCcsid_ = ccsid;
  language_ = defaultLanguage_ = language;
}

void KOVQueryInputScanner::setThesaurusName(KOVVarChar* name) {
  query_.setThesaurusName(byteStrings_.take(name).view());
}

void KOVQueryInputScanner::beginDocumentScope() {
  entry_ = std::make_unique<KOVDocIDScopeEntry>(index_);
}

void KOVQueryInputScanner::beginGroupScope() {
  entry_ = std::make_unique<KOVDocGroupIDScopeEntry>(index_);
}

void KOVQueryInputScanner::addDocumentId(KOVVarChar* id) {
  static_cast<KOVDocIDScopeEntry&>(*entry_).addDocID(byteStrings_.take(id));
}

void KOVQueryInputScanner::addGroupId(KOVVarChar* id) {
  static_cast<KOVDocGroupIDScopeEntry&>(*entry_).addDocGroupID(byteStrings_.take(id));
}

void KOVQueryInputScanner::endScopeEntry() {
  query_.add(*entry_);
  // An empty entry_ tells nextIndex() that nothing is left to add.
  entry_.reset();
}

void KOVQueryInputScanner::nextIndex(KOVVarChar* name) {
  // The entry of the previous index is added before index_ changes. With a template and the
  // indexes A and B, the call for A adds nothing, the call for B adds A's entry, and
  // endIndexScope() adds B's.
  if (entry_) endScopeEntry();
  setIndexName(byteStrings_.take(name).view());
}

void KOVQueryInputScanner::applyTemplate() {
  // A clone leaves the template intact for the next index. The clone still carries the index that
  // was current when the template was begun, so it is replaced.
  entry_ = templateEntry_->clone();
  entry_->setIndex(index_);
}

void KOVQueryInputScanner::endIndexScope() {
  endScopeEntry();
  templateEntry_.reset();
}

void KOVQueryInputScanner::setLowestValue(double value) {
  conditions_.lowestValue = value;
  conditions_.given = true;
}

void KOVQueryInputScanner::setMostDocuments(std::uint16_t count) {
  conditions_.mostDocuments = count;
  conditions_.given = true;
}

void KOVQueryInputScanner::requestRanking() {
  conditions_.ranking = true;
  conditions_.deliverDocuments = true;
  conditions_.given = true;
}

void KOVQueryInputScanner::endConditions() {
  if (conditions_.given) query_.add(conditions_);
}

void KOVQueryInputScanner::beginCriterion(KOVTokenType type) {
  criterion_ = makeCriterion(type);
  criterion_->setSectionNames(pendingSections_.get());
  // Dropping the link keeps these sections from applying to the next criterion too.
  pendingSections_ = {};
}

void KOVQueryInputScanner::endArgument() {
  criterion_->add(argument_);
  argument_.clear();
}

void KOVQueryInputScanner::endCriterion() {
  addCriterion(query_, *criterion_);
  criterion_.reset();
}

void KOVQueryInputScanner::beginSections(Ccsid ccsid, KOVVarChar* model) {
  const KOVVarChar prefix = byteStrings_.take(model);
  // Names that are already pending are kept and only the prefix changes, so sections of several
  // models gather in one list.
  if (pendingSections_) {
    pendingSections_->setPrefix(ccsid, prefix.view());
  } else {
    pendingSections_ = std::make_unique<KOVSectionNames>(ccsid, prefix.view());
  }
}

void KOVQueryInputScanner::addSection(KOVVarChar* name) {
  pendingSections_->add(byteStrings_.take(name).view());
}

}  // namespace orn
