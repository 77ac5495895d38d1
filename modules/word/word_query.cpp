// What the text and the qualifiers of a search term mean for a word index.
#include "modules/word/word_query.h"

#include <set>

#include "code/headers/search/processing_conditions.h"
#include "code/headers/search/thesaurus_settings.h"
#include "modules/common/module_services.h"
#include "modules/common/text/unicode.h"
#include "modules/word/inflections.h"
#include "modules/word/masks.h"
#include "modules/word/soundex.h"
#include "modules/word/word_scanner.h"

namespace orn {
namespace {

// Turns a search term into planned terms, made of phrases of probes for a word index. A TermReader
// fixes the indexed form and the masks when it is constructed, refusing kinds of match that the
// index type does not keep, and then makes one probe of each word in a text. Whole terms and the
// words of free text both go through plan(), which adds a further phrase for each synonym when the
// term asks for a thesaurus. Thesauri are constructed on first use and kept by form in the query
// object.
IndexedForm formAskedFor(MatchKind kind, KOVIndexType type) {
  const IndexedForm main = mainFormOf(type);
  if (kind == MatchKind::Exact && type == kDualIndex) return IndexedForm::Exact;
  const bool isKept = (kind != MatchKind::Exact || main == IndexedForm::Exact) &&
                      (kind != MatchKind::Stem || main == IndexedForm::Stem);
  if (!isKept) refuseFeature("KIND");
  return main;
}

// A mask is one byte in the code page of its term; with a Unicode one it is the character's number.
char32_t maskCharacter(char mask, Ccsid ccsid) {
  const bool isUnicode = ccsid == kSystemCcsid || ccsid == kUtf8Ccsid || ccsid == kUtf16Ccsid;
  // Without the cast a byte from 0x80 up could be negative and become a huge number; 0xE9 has to
  // give U+00E9.
  if (isUnicode) return static_cast<unsigned char>(mask);
  return firstCharacter(toUtf8({&mask, 1}, ccsid)).code;
}

}  // namespace

// Makes probes of texts in the way that one search term asks for.
class KOVIntQZQB::TermReader {
 public:
  TermReader(const KOVSearchTermBase& term, KOVIndexType type)
      : term_(term),
        form_(formInLanguage(formAskedFor(term.qualifier().kind, type), term.language())) {
    // A term of another class leaves both masks unset, and its text is then cut by wordsOf().
    if (const auto* plain = dynamic_cast<const KOVSearchTerm*>(&term)) readMasks(plain->masks());
    const auto* expanded = dynamic_cast<const KOVThesaurusSearchTerm*>(&term);
    if (expanded && expanded->secondText()) refuseFeature("THESAURUS with a second text");
  }

  IndexedForm form() const { return form_; }
  bool wantsSynonyms() const { return term_.kind() == TermKind::Thesaurus; }

  ProbePhrase phraseOf(std::string_view text) const {
    ProbePhrase phrase;
    // The order of the probes matters: WordTerm gives them the offsets 0, 1, 2 and so on within
    // the phrase. A text without words gives an empty phrase.
    for (const std::string& word : hasMasks() ? maskedWordsOf(text) : wordsOf(text)) {
      phrase.push_back(probeFor(word));
    }
    return phrase;
  }

 private:
  // For a language other than English, Inflect is not refused but looks words up in the main form
  // of the index.
  bool isInflected() const {
    return term_.qualifier().kind == MatchKind::Inflect && term_.language() == kEnglish;
  }
  bool hasMasks() const { return singleMask_ || multipleMask_; }

  void readMasks(const KOVMaskedSrchTermQualifier& masks) {
    const Ccsid ccsid = term_.text().get_CCSID();
    if (masks.hasSingleCharMask()) singleMask_ = maskCharacter(masks.singleCharMask(), ccsid);
    if (masks.hasMultipleCharMask()) multipleMask_ = maskCharacter(masks.multipleCharMask(), ccsid);
  }

  // The words of the text, with masks counting as letters and written as a pattern has them.
  std::vector<std::string> maskedWordsOf(std::string_view text) const {
    std::vector<std::string> words(1);
    while (!text.empty()) {
      const auto [code, size] = firstCharacter(text);
      // An unset mask compares unequal to every character. The masks are tested before
      // isWordCharacter(), so a letter can serve as one too.
      if (code == singleMask_ || code == multipleMask_) {
        words.back() += static_cast<char>(code == singleMask_ ? kAnyCharacter : kAnyCharacters);
      } else if (isWordCharacter(code)) {
        words.back() += text.substr(0, size);
      } else {
        words.emplace_back();
      }
      text.remove_prefix(size);
    }
    // Each separator opens a new word, so "a, b" has left "a", "" and "b".
    std::erase(words, "");
    return words;
  }

  Probe probeFor(std::string_view word) const {
    // This is decided for each word: in a masked term, a word without a mask still gets an
    // ordinary probe. A pattern is never looked up by sound.
    if (isPattern(word)) {
      return {Probe::Kind::Pattern, patternInForm(word), {}, isInflected()};
    }

    std::u16string indexed = inForm(word, form_);
    if (term_.kind() == TermKind::Soundex) {
      // The code comes from the unstemmed word, since a stem may sound different. The indexed form
      // goes along as the probe's own word. Without a code the word is looked up as if Soundex had
      // not been asked for.
      const std::string code = soundex(inForm(word, unstemmed(form_)));
      if (!code.empty())
        return {Probe::Kind::Sound, toUtf16(code), std::move(indexed), isInflected()};
    }
    if (isInflected()) return {Probe::Kind::Stem, stemOf(indexed)};
    return {Probe::Kind::Word, std::move(indexed)};
  }

  // It is cut like a word, unless a mask for many characters leaves open where that would be.
  std::u16string patternInForm(std::string_view pattern) const {
    std::u16string cut = inForm(pattern, unstemmed(form_));
    if (cut.find(kAnyCharacters) == cut.npos) return cut;
    return toUtf16(normalise(pattern, letterCaseOf(form_)));
  }

  static bool isPattern(std::string_view word) {
    return word.find(kAnyCharacter) != word.npos || word.find(kAnyCharacters) != word.npos;
  }

  const KOVSearchTermBase& term_;
  IndexedForm form_;
  std::optional<char32_t> singleMask_;
  std::optional<char32_t> multipleMask_;
};

std::unique_ptr<PlannedTerm> KOVIntQZQB::planTerm(const KOVSearchTermBase& term,
                                                  const KOVSectionNames* sections) {
  const TermReader reader(term, queryType().indexType);
  return plan(reader, term.text().convert2System().view(), sections);
}

QueryPlanner::PlannedTerms KOVIntQZQB::planFreeText(const KOVSearchTermBase& text,
                                                    const KOVSectionNames* sections) {
  const TermReader reader(text, queryType().indexType);
  PlannedTerms terms;
  std::set<ProbePhrase> seen;
  for (const std::string& word : wordsOf(text.text().convert2System().view())) {
    // Duplicates are judged by their probes, not their spelling, so two words that the index form
    // makes equal give one term. The first spelling is the one that is expanded by the thesaurus.
    if (seen.insert(reader.phraseOf(word)).second) terms.push_back(plan(reader, word, sections));
  }
  return terms;
}

std::unique_ptr<PlannedTerm> KOVIntQZQB::plan(const TermReader& reader, std::string_view text,
                                              const KOVSectionNames* sections) {
  auto term = std::make_unique<WordTerm>(reader.phraseOf(text), reader.form(), sections,
                                         queryType().indexType);
  if (!reader.wantsSynonyms()) return term;
  // This has to precede the loop, which dereferences thesaurus(): the null check is in
  // thesaurusIn().
  const Thesaurus& file = thesaurusIn(reader.form());
  for (const std::string& synonym : file.expand(text, thesaurus()->depth())) {
    term->addSynonym(synonym, reader.phraseOf(synonym));
  }
  return term;
}

const Thesaurus& KOVIntQZQB::thesaurusIn(IndexedForm form) {
  if (!thesaurus()) raise(Error::BadRequest, "THESAURUS");
  const KOVLocation& directory = ModuleServices::of(environment()).resourcePath;
  // try_emplace constructs a Thesaurus only if the form has none yet, and a map keeps its elements
  // in place, so references returned earlier stay valid. The form alone is the key: the file name
  // counts only the first time.
  return thesauri_.try_emplace(form, directory, thesaurus()->fileName().text(), form).first->second;
}

}  // namespace orn
