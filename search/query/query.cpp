// Filling a query, and driving its search through the index module's internal query.
#include "code/headers/search/query.h"

#include "code/headers/search/query_builder.h"
#include "code/headers/search/result_list.h"
#include "platform/services/errors.h"
#include "search/trace.h"

namespace orn {

// Collects a query as a flat list of tokens beside a scope, conditions and an optional thesaurus,
// and lets KOVIntQueryBuilder turn them into internalQuery_, which does the searching. Each search
// and each session start builds that object anew through prepareSearch(). It may come out null,
// and the caller then gets the status of the scope's first entry instead of hits. sessionRuns_
// tells whether a session is open on the current internal query.
KOVQuery::KOVQuery(KOVQZEnvironment& environment)
    : environment_(environment), scope_(std::make_unique<KOVSearchScope>()) {
  SearchTrace trace(SearchClass::Query, "Ctor");
}

KOVQuery::~KOVQuery() {
  // Destructors are noexcept by default, so an exception that got out of here would end the
  // process.
  try {
    if (sessionRuns_) endSearchSession();
  } catch (...) {
    // A session is left running only by a failure, and that is the one to report.
  }
}

void KOVQuery::add(const KOVProcessingConditions& conditions) {
  SearchTrace trace(SearchClass::Query, "add");
  trace.note("KOVProcessingConditions ");
  conditions_.take(conditions);
}

void KOVQuery::add(const KOVScopeEntryBase& entry) {
  SearchTrace trace(SearchClass::Query, "add");
  trace.note(" KOVScopeEntryBase ");
  scope_->add(entry);
}

void KOVQuery::add(KOVTokenType booleanOperator) {
  SearchTrace trace(SearchClass::Query, "add");
  trace.note(" KOVTokenType = ", static_cast<int>(booleanOperator));
  // The scanner casts a plain byte to this type, so the value is checked before it becomes a
  // token.
  if (booleanOperator != KOVTokenType::And && booleanOperator != KOVTokenType::Or) {
    raise(Error::BadRequest);
  }
  tokens_.push_back(std::make_unique<KOVOperatorToken>(booleanOperator));
}

// The copy lets the caller destroy its object right after the call, as the scanner does. Token has
// to be the object's real class, or the copy would be sliced. The content bits add up, so a query
// with criteria and free text carries both.
template <typename Token>
void KOVQuery::addCopy(const Token& token, std::string_view traceText, std::uint8_t content) {
  SearchTrace trace(SearchClass::Query, "add");
  trace.note(traceText);
  tokens_.push_back(std::make_unique<Token>(token));
  queryType_.content |= content;
}

void KOVQuery::add(const KOVQueryCriterion& criterion) {
  addCopy(criterion, "KOVQueryCriterion ", KOVQueryType::kCriteria);
}

void KOVQuery::add(const KOVNegatedQueryCriterion& criterion) {
  addCopy(criterion, "KOVNegatedQueryCriterion ", KOVQueryType::kCriteria);
}

void KOVQuery::add(const KOVProximityQueryCriterion& criterion) {
  addCopy(criterion, "KOVProximityQueryCriterion ", KOVQueryType::kCriteria);
}

void KOVQuery::add(const KOVFreeTextArgument& freeText) {
  addCopy(freeText, "KOVFreeTextArgument ", KOVQueryType::kFreeText);
}

void KOVQuery::startSubquery() {
  SearchTrace trace(SearchClass::Query, "startSubquery");
  tokens_.push_back(std::make_unique<KOVBracketToken>(KOVTokenType::StartSubquery));
}

void KOVQuery::endSubquery() {
  SearchTrace trace(SearchClass::Query, "endSubquery");
  tokens_.push_back(std::make_unique<KOVBracketToken>(KOVTokenType::EndSubquery));
}

void KOVQuery::setThesaurusName(std::string_view name) {
  // Either setter creates the thesaurus, so name and depth may come in any order, or one without
  // the other.
  if (!thesaurus_) thesaurus_.emplace();
  thesaurus_->setFileName(name);
}

void KOVQuery::setThesaurusDepth(std::uint16_t depth) {
  if (!thesaurus_) thesaurus_.emplace();
  thesaurus_->setDepth(depth);
}

void KOVQuery::clearQueryText() {
  SearchTrace trace(SearchClass::Query, "clearQueryText");
  tokens_.clear();
}

void KOVQuery::clearScope() {
  SearchTrace trace(SearchClass::Query, "clearScope");
  scope_ = std::make_unique<KOVSearchScope>();
}

void KOVQuery::setScope(std::unique_ptr<KOVSearchScope> scope) {
  clearScope();
  // Null leaves the empty scope that clearScope() has made, so scope_ can be dereferenced
  // everywhere without a test.
  if (scope) scope_ = std::move(scope);
}

void KOVQuery::initIntQuery() {
  SearchTrace trace(SearchClass::Query, "initIntQuery");
  // The session belongs to the internal query that is about to be replaced, so it has to end
  // first.
  if (sessionRuns_) endSearchSession();
  const int mode = conditions_.given && conditions_.ranking ? 1 : 0;
  KOVIntQueryBuilder builder(*scope_, queryType_, mode, thesaurus_ ? &*thesaurus_ : nullptr);
  internalQuery_ = builder.construct(environment_, tokens_);
}

void KOVQuery::startSearchSession(KOVSRL& list, ComABlockS* block) {
  SearchTrace trace(SearchClass::Query, "startSearchSession");
  trace.note("KOVSessionBoundSRL ");
  requireOneIndex();
  prepareSearch(kDeliverDocuments);
  // Comes before the null test, so the caller's list carries index and status even when there is
  // nothing to search with.
  bind(list);
  if (!internalQuery_) return;

  internalQuery_->setCommunicationBlock(block);
  internalQuery_->startSearchSession(environment_, conditions_, list);
  // A list with a nonzero status means that no session was opened. doTheSearch() then returns 0
  // and endSearchSession() does nothing.
  sessionRuns_ = list.status() == 0;
}

int KOVQuery::doTheSearch(KOVSRL& list) {
  SearchTrace trace(SearchClass::Query, "doTheSearch");
  return sessionRuns_ ? internalQuery_->doTheSearch(list) : 0;
}

void KOVQuery::endSearchSession() {
  SearchTrace trace(SearchClass::Query, "endSearchSession");
  // The flag is cleared before the call, so if ending the session throws, the destructor doesn't
  // try it again.
  if (std::exchange(sessionRuns_, false)) internalQuery_->endSearchSession();
}

void KOVQuery::search(KOVBuffer& reply, int mode, ComABlockS* block) {
  SearchTrace trace(SearchClass::Query, "search");
  trace.note("KOVBuffer ");
  prepareSearch(mode);
  if (!internalQuery_) return statusList()->write(reply);

  internalQuery_->setCommunicationBlock(block);
  internalQuery_->search(environment_, conditions_, reply);
}

void KOVQuery::search(KOVSRL& list, int mode) {
  SearchTrace trace(SearchClass::Query, "search");
  trace.note("KOVSRL ");
  requireOneIndex();
  prepareSearch(mode);
  bind(list);
  if (internalQuery_) internalQuery_->search(environment_, conditions_, list);
}

void KOVQuery::search(KOVListOfSRLs& lists, int mode) {
  SearchTrace trace(SearchClass::Query, "search");
  trace.note("KOVListOfSRLs ");
  prepareSearch(mode);
  if (!internalQuery_) return lists.addSRL(statusList());

  internalQuery_->search(environment_, conditions_, lists);
}

void KOVQuery::requireOneIndex() const {
  // Meant for results that go into a single list. An empty scope passes this test.
  if (scope_->entries().size() > 1) raise(Error::TooManyScopeEntries);
}

void KOVQuery::prepareSearch(int mode) {
  // Other modes leave the conditions as they are. Once switched on here, document delivery stays
  // on for later searches with this query.
  if (mode == kDeliverDocuments) {
    conditions_.deliverDocuments = true;
    conditions_.given = true;
  }
  initIntQuery();
}

// Makes `list` the one of the scope's first index, with what the builder's check found out.
void KOVQuery::bind(KOVSRL& list) const {
  // Needs a scope with at least one entry, and must run after initIntQuery(), which replaces the
  // internal query. The list gets a bare pointer while the query stays the owner, so the next
  // initIntQuery() makes that pointer stale.
  const KOVScopeEntryBase& entry = *scope_->entries().front();
  list.setIndex(entry.index());
  list.setStatus(entry.status());
  list.set_pIntQuery(internalQuery_.get());
}

// The result when the scope's only index can't be searched.
std::unique_ptr<KOVSRL> KOVQuery::statusList() const {
  auto list = std::make_unique<KOVSRL>(environment_);
  bind(*list);
  return list;
}

}  // namespace orn
