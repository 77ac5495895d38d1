// The query builder of the word module.
#pragma once

#include <map>

#include "modules/common/search/query_planner.h"
#include "modules/word/thesaurus.h"
#include "modules/word/word_term.h"

namespace orn {

// Plans the terms of one query against a word index: both overrides make a TermReader for the term
// and pass it to plan(), which builds the WordTerm and its synonyms.
class KOVIntQZQB final : public QueryPlanner {
 public:
  using QueryPlanner::QueryPlanner;

 private:
  class TermReader;

  std::unique_ptr<PlannedTerm> planTerm(const KOVSearchTermBase& term,
                                        const KOVSectionNames* sections) override;
  PlannedTerms planFreeText(const KOVSearchTermBase& text,
                            const KOVSectionNames* sections) override;

  std::unique_ptr<PlannedTerm> plan(const TermReader& reader, std::string_view text,
                                    const KOVSectionNames* sections);
  const Thesaurus& thesaurusIn(IndexedForm form);

  // Filled by thesaurusIn() as forms are needed; entries stay as long as this object.
  std::map<IndexedForm, Thesaurus> thesauri_;
};

}  // namespace orn
