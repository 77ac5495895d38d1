// The grammar's actions that make terms, for an argument or as free text.
#include <cstdio>
#include <string>

#include "platform/services/errors.h"
#include "search/parser/query_scanner.h"

namespace orn {
namespace {

// A term's own code page and language are shown on the server's standard output.
void announce(const char* label, std::uint16_t value) {
  std::fputs((label + std::to_string(value) + " \n").c_str(), stdout);
}

}  // namespace

void TermRequests::applyTo(KOVSearchTermQualifier& qualifier) const {
  qualifier.setKind(kind_);
  if (separator_) qualifier.separator.setKind(KOVSentenceSeparator::kSentence);
  // This has to follow setKind(), because the T flag overrides the kind that was asked for: Stem
  // together with the flag ends as Exact.
  if (tFlag_) qualifier.kind = MatchKind::Exact;
  qualifier.tFlag = tFlag_;
  qualifier.level = level_;
  qualifier.restricted = restricted_;
  qualifier.csens = csens_;
  qualifier.estem = estem_;
}

void KOVQueryInputScanner::setTermCcsid(Ccsid ccsid) {
  ccsid_ = ccsid;
  announce(" CCSID =  ", ccsid);
}

void KOVQueryInputScanner::setTermLanguage(std::uint16_t language) {
  language_ = language;
  announce(" LANG = ", language);
}

KOVString KOVQueryInputScanner::takeText(KOVString* text) {
  // Has to run before finishTerm(), which puts ccsid_ back to the default. The add functions see
  // to that by building the term first. The pointer is dead afterwards, as take() removes the list
  // node it leads to.
  text->set_CCSID(ccsid_);
  return texts_.take(text);
}

KOVThesaurusSearchTerm KOVQueryInputScanner::takeThesaurusTerm(KOVString* text,
                                                               KOVString* secondText) {
  if (!secondText) return KOVThesaurusSearchTerm(takeText(text));
  // The order in which the arguments are evaluated doesn't matter: both read the same ccsid_, and
  // removing one list node leaves the pointer to the other valid.
  return KOVThesaurusSearchTerm(takeText(text), takeText(secondText));
}

void KOVQueryInputScanner::applyMasks(KOVSearchTerm& term) const {
  const std::optional<char> single = requests_.singleMask();
  const std::optional<char> multiple = requests_.multipleMask();
  // The test of `single` is needed because two empty optionals compare equal, so a term without
  // any mask would otherwise raise the error.
  if (single && single == multiple) {
    raise(Error::SameMaskCharacter, "Same character used for RCM CSM", *single);
  }
  if (single) term.masks().setSingleCharMask(*single);
  if (multiple) term.masks().setMultipleCharMask(*multiple);
}

// Gives the term what was asked for it, and starts afresh for the next.
void KOVQueryInputScanner::finishTerm(KOVSearchTermBase& term) {
  term.setLanguage(std::exchange(language_, defaultLanguage_));
  term.setCcsid(std::exchange(ccsid_, defaultCcsid_));
  // requests_ is already empty when applyTo() runs on the old value, so whatever else a term needs
  // from it must be read before finishTerm().
  std::exchange(requests_, {}).applyTo(term.qualifier());
}

// Takes the named term of addPlainTerm() as well as temporaries, and passes argument_.add() the
// concrete class, not the base.
template <typename Term>
void KOVQueryInputScanner::addTerm(Term&& term) {
  finishTerm(term);
  argument_.add(term);
}

void KOVQueryInputScanner::addPlainTerm(KOVString* text) {
  KOVSearchTerm term(takeText(text));
  // SUBT and the masks are read here because addTerm() clears the requests. For the other kinds of
  // term they are cleared without being applied.
  term.qualifier().subt = requests_.hasSubt();
  applyMasks(term);
  addTerm(term);
}

void KOVQueryInputScanner::addBasicTerm(KOVString* text) {
  addTerm(KOVBasicSearchTerm(takeText(text)));
}

void KOVQueryInputScanner::addSoundexTerm(KOVString* text) {
  addTerm(KOVSoundexSearchTerm(takeText(text)));
}

void KOVQueryInputScanner::addThesaurusTerm(KOVString* text, KOVString* secondText) {
  addTerm(takeThesaurusTerm(text, secondText));
}

void KOVQueryInputScanner::addFeaturesTerm(KOVString* text, std::uint8_t featureCode) {
  // Replaces any kind requested earlier, and must come before addTerm(), which copies the kind
  // into the qualifier.
  requests_.kind(MatchKind::Feature);
  addTerm(KOVFeaturesSearchTerm(takeText(text), featureCode));
}

void KOVQueryInputScanner::addFreeText(KOVSearchTermBase&& term) {
  // The term is completed before the free text argument is built from it. That argument goes
  // straight to the query, bypassing argument_ and criterion_.
  finishTerm(term);
  KOVFreeTextArgument freeText(term);
  freeText.setSectionNames(pendingSections_.get());
  pendingSections_ = {};
  query_.add(freeText);
}

void KOVQueryInputScanner::addPlainFreeText(KOVString* text) {
  addFreeText(KOVSearchTerm(takeText(text)));
}

void KOVQueryInputScanner::addBasicFreeText(KOVString* text) {
  addFreeText(KOVBasicSearchTerm(takeText(text)));
}

void KOVQueryInputScanner::addThesaurusFreeText(KOVString* text, KOVString* secondText) {
  addFreeText(takeThesaurusTerm(text, secondText));
}

void KOVQueryInputScanner::addFeaturesFreeText(KOVString* text, std::uint8_t featureCode) {
  addFreeText(KOVFeaturesSearchTerm(takeText(text), featureCode));
}

}  // namespace orn
