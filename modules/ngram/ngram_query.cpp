// A substring is found as a phrase of the pairs of characters that cover it.
#include "modules/ngram/ngram_query.h"

#include <algorithm>
#include <string>

#include "modules/common/search/index_reader.h"
#include "modules/ngram/grams.h"

namespace orn {
namespace {

class Substring final : public PlannedTerm {
 public:
  Substring(std::string_view text, LetterCase letterCase)
      : letterCase_(letterCase), characters_(CharacterStream(letterCase).take(text, true)) {}

  Term lookUp(const SearchedIndex& index) const override {
    // The check of the query lets this pass when the first index of a scope keeps case.
    if (letterCase_ == LetterCase::Kept && index.type != kCaseNgramIndex) refuseFeature("CSENS");
    Term term;
    term.add(characters_.size() == 1 ? anyPairWithFirst(index.reader)
                                     : coveringPairs(index.reader));
    return term;
  }

 private:
  Phrase anyPairWithFirst(IndexReader& reader) const {
    std::vector<ListCursor> lists;
    reader.openLists(
        gramKey(letterCase_, characters_.front(), kEndOfText),
        [](std::u16string_view) { return IndexReader::Choice::Take; }, lists);
    Phrase phrase;
    phrase.add(AnyKey(std::move(lists)), 0);
    return phrase;
  }

  // Side by side; with an odd number of characters the last pair overlaps the one before.
  Phrase coveringPairs(IndexReader& reader) const {
    Phrase phrase;
    for (std::size_t covered = 0; covered < characters_.size(); covered += 2) {
      const std::size_t at = std::min(covered, characters_.size() - 2);
      std::vector<ListCursor> lists;
      reader.openLists(gramKey(letterCase_, characters_[at], characters_[at + 1]), lists);
      phrase.add(AnyKey(std::move(lists)), static_cast<Position>(at));
    }
    return phrase;
  }

  LetterCase letterCase_;
  std::u32string characters_;
};

}  // namespace

std::unique_ptr<PlannedTerm> KOVVRDInternalQB::planTerm(const KOVSearchTermBase& term,
                                                        const KOVSectionNames* sections) {
  const auto* plain = dynamic_cast<const KOVSearchTerm*>(&term);
  if (plain && plain->masks().hasAnyMask()) refuseFeature("MASK");
  if (term.kind() == TermKind::Thesaurus) refuseFeature("THESAURUS");
  if (term.qualifier().kind != MatchKind::Default) refuseFeature("KIND");
  if (sections) refuseFeature("SECTIONS");
  return std::make_unique<Substring>(term.text().convert2System().view(), term.qualifier().csens
                                                                              ? LetterCase::Kept
                                                                              : LetterCase::Folded);
}

}  // namespace orn
