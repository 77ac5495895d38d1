// The query: everything that a search request says, and the driver of its search.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "code/headers/search/internal_query.h"
#include "code/headers/search/processing_conditions.h"
#include "code/headers/search/query_criteria.h"
#include "code/headers/search/search_scope.h"
#include "code/headers/search/thesaurus_settings.h"
#include "code/template/ref_count_link.h"

namespace orn {

// Lives for one request. The errors of the query builder and of the index module pass through; an
// index that can't be searched now is no error, but a status in the result.
class KOVQuery {
 public:
  // The mode of `search` that sets deliverDocuments in the conditions.
  static constexpr int kDeliverDocuments = 1;

  explicit KOVQuery(KOVQZEnvironment& environment);
  KOVQuery(const KOVQuery&) = delete;
  KOVQuery& operator=(const KOVQuery&) = delete;

  // Ends a session that still runs.
  ~KOVQuery();

  // The query keeps copies.
  void add(const KOVProcessingConditions& conditions);
  void add(const KOVScopeEntryBase& entry);
  void add(KOVTokenType booleanOperator);  // raises 116 unless it is And or Or
  void add(const KOVQueryCriterion& criterion);
  void add(const KOVNegatedQueryCriterion& criterion);
  void add(const KOVProximityQueryCriterion& criterion);
  void add(const KOVFreeTextArgument& freeText);
  void startSubquery();
  void endSubquery();
  void setThesaurusName(std::string_view name);
  void setThesaurusDepth(std::uint16_t depth);

  // These leave no tokens, an empty scope and the given scope. Not while a search runs.
  void clearQueryText();
  void clearScope();
  void setScope(std::unique_ptr<KOVSearchScope> scope);

  // Has the index module build the internal query. Every search starts with it.
  void initIntQuery();

  // A search in steps, of one index (454 for more). The session runs if the list has no status
  // after the start. Without a running session the other two do nothing.
  void startSearchSession(KOVSRL& list, ComABlockS* block);
  int doTheSearch(KOVSRL& list);
  void endSearchSession();

  // A search in one call: into the reply, into one list (454 for more than one index), or into a
  // list for each index.
  void search(KOVBuffer& reply, int mode, ComABlockS* block);
  void search(KOVSRL& list, int mode);
  void search(KOVListOfSRLs& lists, int mode);

  const KOVSearchScope& scope() const { return *scope_; }
  const KOVProcessingConditions& conditions() const { return conditions_; }
  const KOVThesSettings* thesaurus() const { return thesaurus_ ? &*thesaurus_ : nullptr; }
  const KOVQueryTokens& tokens() const { return tokens_; }
  const KOVQueryType& queryType() const { return queryType_; }

 private:
  template <typename Token>
  void addCopy(const Token& token, std::string_view traceText, std::uint8_t content);

  void requireOneIndex() const;
  void prepareSearch(int mode);
  void bind(KOVSRL& list) const;
  std::unique_ptr<KOVSRL> statusList() const;

  KOVQZEnvironment& environment_;
  std::unique_ptr<KOVSearchScope> scope_;
  KOVProcessingConditions conditions_;
  std::optional<KOVThesSettings> thesaurus_;
  KOVQueryTokens tokens_;
  KOVQueryType queryType_;
  KOVRefCountLink<KOVIntQueryInterface> internalQuery_;  // last, as it refers to the others
  bool sessionRuns_ = false;
};

}  // namespace orn
