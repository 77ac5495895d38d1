// A search term of the word module: phrases of probes, and the sections they are limited to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "code/headers/search/section_names.h"
#include "modules/common/search/query_plan.h"
#include "modules/word/word_forms.h"

namespace orn {

// One word of a term, as it is looked up.
struct Probe {
  enum class Kind {
    Word,
    Pattern,  // the indexed words that fit its masks, or have a variant that does
    Sound,    // the same for this Soundex code, and the key `ownWord`
    Stem,     // those that DIL has for this stem
  };

  auto operator<=>(const Probe&) const = default;

  Kind kind = Kind::Word;
  std::u16string text;
  std::u16string ownWord = {};   // of a sound; as a stem it may have another code, or be written
                                 // as a word of another stem
  bool withInflections = false;  // of a pattern or a sound: also all words with the same stems
};

using ProbePhrase = std::vector<Probe>;

class WordTerm final : public PlannedTerm {
 public:
  // `sections` may be null, and must otherwise outlive every lookup. `type` is that of the query.
  WordTerm(ProbePhrase phrase, IndexedForm form, const KOVSectionNames* sections, KOVIndexType type)
      : phrases_{std::move(phrase)}, form_(form), sections_(sections), type_(type) {}

  void addSynonym(std::string text, ProbePhrase phrase);

  Term lookUp(const SearchedIndex& index) const override;
  void writeForms(KOVBuffer& reply, std::uint16_t termKey) const override;

 private:
  std::vector<ProbePhrase> phrases_;  // alternatives
  std::vector<std::string> synonyms_;
  IndexedForm form_;
  const KOVSectionNames* sections_;
  KOVIndexType type_;
};

}  // namespace orn
