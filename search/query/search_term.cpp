// The five classes of search term.
#include "code/headers/search/search_term.h"

#include <string>

#include "platform/services/errors.h"
#include "search/query/index_type_name.h"

namespace orn {

// Each term class is cloned through its base and checked against an index type before it is used
// in a search. The base check covers the qualifier and the language of a restricted term, and the
// classes with further limits call it first and then add their own. Since the qualifier check
// refuses restricted terms on other types, the language matters only for n-gram types.
void KOVSearchTermBase::complies2(KOVIndexType type) const {
  qualifier_.complies2(type);
  if (qualifier_.restricted && language_ != kRestrictedLanguage) {
    raise(Error::RestrictedUnavailable);
  }
}

std::unique_ptr<KOVSearchTermBase> KOVSearchTerm::clone() const {
  return std::make_unique<KOVSearchTerm>(*this);
}

void KOVSearchTerm::complies2(KOVIndexType type) const {
  KOVSearchTermBase::complies2(type);
  const bool hasLevel = qualifier().level != KOVSearchTermQualifier::kNoLevel;
  // For other types the base check has already refused the level by itself.
  if (isNgramIndex(type) && hasLevel && masks_.hasAnyMask()) raise(Error::MaskWithLevel);
}

void KOVSearchTerm::convertMasks() const {
  if (!masks_.hasAnyMask()) return;
  std::string bytes(text_.view());
  // Both the text and its masks are replaced, so that they still match each other. A second call
  // changes nothing, because codeOf maps a code to itself.
  for (char& byte : bytes) byte = masks_.codeOf(byte);
  text_ = KOVString(bytes, text_.get_CCSID());
  masks_ = masks_.asCodes();
}

std::unique_ptr<KOVSearchTermBase> KOVBasicSearchTerm::clone() const {
  return std::make_unique<KOVBasicSearchTerm>(*this);
}

std::unique_ptr<KOVSearchTermBase> KOVThesaurusSearchTerm::clone() const {
  return std::make_unique<KOVThesaurusSearchTerm>(*this);
}

std::unique_ptr<KOVSearchTermBase> KOVSoundexSearchTerm::clone() const {
  return std::make_unique<KOVSoundexSearchTerm>(*this);
}

void KOVSoundexSearchTerm::complies2(KOVIndexType type) const {
  KOVSearchTermBase::complies2(type);
  if (isNgramIndex(type)) raise(Error::FeatureUnavailable, "SOUND", indexTypeName(kNgramIndex));
}

std::unique_ptr<KOVSearchTermBase> KOVFeaturesSearchTerm::clone() const {
  return std::make_unique<KOVFeaturesSearchTerm>(*this);
}

}  // namespace orn
