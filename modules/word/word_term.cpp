// From probes to the lists of the dictionary keys that answer to them.
#include "modules/word/word_term.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <set>
#include <utility>

#include "code/headers/search/term_forms.h"
#include "modules/common/search/index_reader.h"
#include "modules/common/text/unicode.h"
#include "modules/word/inflections.h"
#include "modules/word/masks.h"
#include "modules/word/soundex.h"
#include "platform/documents/document_model.h"

namespace orn {
namespace {

using Choice = IndexReader::Choice;

// Which words a probe finds: `written` is asked about the words as written, `key` about the keys of
// words. In an index of stems those keys are stems, which a probe may have to find for themselves.
struct Fits {
  std::function<bool(std::u16string_view word)> written;
  std::function<bool(std::u16string_view key)> key;
};

// A name that is not one of this model's names no section.
SectionSet sectionsNamed(const KOVSectionNames& names, const KOVDocumentModel& model) {
  const bool modelIsLost = !model.name().empty() && model.sections().empty();
  if (modelIsLost) raise(Error::FileRead, model.get_fileName());
  const std::string prefix = model.name() + '.';
  SectionSet sections = 0;
  for (const KOVString& name : names.fullNames()) {
    if (!name.view().starts_with(prefix)) continue;
    const auto number = model.sectionNumber(name.view().substr(prefix.size()));
    if (number) sections |= SectionSet{1} << *number;
  }
  return sections;
}

class ProbeLookup {
 public:
  ProbeLookup(const SearchedIndex& index, IndexedForm form, const KOVSectionNames* names)
      : index_(index),
        prefix_(keyPrefix(index.type, form)),
        names_(names),
        hasVariants_(form != IndexedForm::Exact && mainFormOf(index.type) == IndexedForm::Stem) {
    if (names && index.model) named_ = sectionsNamed(*names, *index.model);
  }

  AnyKey find(const Probe& probe) {
    switch (probe.kind) {
      case Probe::Kind::Word:
        findWord(probe.text);
        break;
      case Probe::Kind::Pattern:
        findPattern(probe);
        break;
      case Probe::Kind::Sound:
        findSound(probe);
        break;
      case Probe::Kind::Stem:
        findInflections(probe.text);
    }
    return AnyKey(std::exchange(lists_, {}));
  }

 private:
  void findWord(std::u16string_view word) {
    if (!index_.model) return index_.reader.openLists(keyOf(word), lists_);
    // Its keys for other sections follow directly, before those of longer words.
    const auto choose = [&](std::u16string_view key) {
      const WordInSections found = parseKey(key, prefix_);
      if (found.word != word) return Choice::Stop;
      return isWanted(found.sections) ? Choice::Take : Choice::Skip;
    };
    index_.reader.openLists(keyOf(word), choose, lists_);
  }

  void findInflections(std::u16string_view stem) {
    for (const std::u16string& word : wordsWithStem(index_.reader, stem)) findWord(word);
  }

  // Every word that fits begins with one of `starts`. With inflections, the forms of `stems` are
  // found as well, whether a word of theirs fits or not.
  void findFitting(const Probe& probe, std::initializer_list<std::u16string_view> starts,
                   const Fits& fits, std::set<std::u16string> stems = {}) {
    if (!probe.withInflections) {
      for (const std::u16string_view start : starts) findWords(start, fits);
      return;
    }
    for (const std::u16string_view start : starts) stems.merge(stemsOfWords(start, fits));
    for (const std::u16string& stem : stems) findInflections(stem);
  }

  // The key of a word whose documents are all deleted stays until a reorganisation; its word
  // must not bring in the other forms of its stem.
  std::set<std::u16string> stemsOfWords(std::u16string_view start, const Fits& fits) {
    std::set<std::u16string> keys;
    const auto note = [&](std::u16string_view key) {
      const std::u16string_view word = parseKey(key, prefix_).word;
      if (!word.empty() && fits.key(word)) keys.emplace(key);
      return Choice::Skip;
    };
    index_.reader.openLists(keyOf(start), note, lists_);

    const bool isAllLive = !index_.reader.hasDeletedDocuments();
    std::set<std::u16string> stems;
    for (const std::u16string& key : keys) {
      std::u16string stem = stemOf(parseKey(key, prefix_).word);
      if (stems.contains(stem)) continue;
      if (isAllLive || index_.reader.holdsLiveDocument(key)) stems.insert(std::move(stem));
    }
    return stems;
  }

  void findWords(std::u16string_view start, const Fits& fits) {
    std::set<std::u16string> stemsOfVariants;
    std::u16string variant;
    const auto choose = [&](std::u16string_view key) {
      const auto [word, sections] = parseKey(key, prefix_);
      if (!word.empty()) return isWanted(sections) && fits.key(word) ? Choice::Take : Choice::Skip;
      const std::u16string_view stem = parseVariantKey(key, variant);
      if (!stem.empty() && fits.written(variant) && !fits.key(stem)) stemsOfVariants.emplace(stem);
      return Choice::Skip;
    };
    // A stem may share no more than the first letter with its word: "dying" is under "die".
    index_.reader.openLists(keyOf(hasVariants_ ? start.substr(0, 1) : start), choose, lists_);
    for (const std::u16string& stem : stemsOfVariants) findWord(stem);
  }

  void findPattern(const Probe& probe) {
    const auto matches = [&](std::u16string_view word) { return matchesPattern(word, probe.text); };
    findFitting(probe, {fixedPrefix(probe.text)}, {matches, matches});
  }

  // A written word is found when it sounds like the term, and so is the term's own key. In an index
  // of stems that key is the term's stem, which a written word may equal while it is the form of
  // another stem: "parsing" has the stem "pars", but "pars" as written has the stem "par".
  // With inflections the forms of the term's own stem come too, as they do for the plain term, also
  // when no document holds the term as written: "run" finds "runs" by its stem and "ran" by sound.
  void findSound(const Probe& probe) {
    const std::string code = toUtf8(probe.text);
    const auto sounds = [&](std::u16string_view word) { return soundex(word) == code; };
    const auto isOwnOrSounds = [&](std::u16string_view key) {
      return key == probe.ownWord || sounds(key);
    };
    const std::string_view initial = std::string_view(code).substr(0, 1);
    const std::u16string kept = toUtf16(normalise(initial, LetterCase::Kept));
    const std::u16string folded = toUtf16(normalise(initial, LetterCase::Folded));
    findFitting(probe, {kept, folded}, {sounds, isOwnOrSounds}, {stemOf(probe.ownWord)});
  }

  bool isWanted(SectionSet sections) const {
    return !names_ || ((sections & named_) != 0) != names_->isNegated();
  }

  std::u16string keyOf(std::u16string_view word) const {
    return std::u16string(prefix_).append(word);
  }

  const SearchedIndex& index_;
  std::u16string_view prefix_;
  const KOVSectionNames* names_;
  bool hasVariants_;
  SectionSet named_ = 0;
  std::vector<ListCursor> lists_;
};

}  // namespace

void WordTerm::addSynonym(std::string text, ProbePhrase phrase) {
  synonyms_.push_back(std::move(text));
  phrases_.push_back(std::move(phrase));
}

Term WordTerm::lookUp(const SearchedIndex& index) const {
  ProbeLookup lookup(index, form_, sections_);
  Term term;
  for (const ProbePhrase& probes : phrases_) {
    Phrase phrase;
    Position offset = 0;
    for (const Probe& probe : probes) phrase.add(lookup.find(probe), offset++);
    term.add(std::move(phrase));
  }
  return term;
}

void WordTerm::writeForms(KOVBuffer& reply, std::uint16_t termKey) const {
  constexpr std::size_t kLongestText = 1024;  // keeps the item within its limit
  KOVExpandedTerms expanded;
  for (const std::string& synonym : synonyms_) {
    expanded.add(KOVString(synonym.substr(0, kLongestText)));
  }
  expanded.write(reply, termKey, kSystemCcsid, type_);

  KOVQueryProbeFormsList forms;
  qrwlsen record;
  for (const ProbePhrase& probes : phrases_) {
    for (const Probe& probe : probes) {
      const std::string text = toUtf8(probe.text);
      ++record.formNumber;
      record.textLength = static_cast<std::uint16_t>(std::min(text.size(), kLongestText));
      forms.add(KOVQueryProbeForm(record, text.data()));
    }
  }
  forms.write(reply, termKey, type_);
}

}  // namespace orn
