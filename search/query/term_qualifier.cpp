// The rules that say which qualifiers each index type accepts.
#include "code/headers/search/term_qualifier.h"

#include "platform/services/errors.h"
#include "search/query/index_type_name.h"

namespace orn {
namespace {

// The qualifier check compares a term's kind and flags with the index type and raises at the first
// one that does not fit, so the order of the tests decides which error is reported. Some features
// need an n-gram type, others are refused by it, and a few belong to one type alone. The masked
// qualifier keeps up to two mask characters, which must differ, and translates them to fixed
// codes.
void checkKind(MatchKind kind, KOVIndexType type) {
  if (kind == MatchKind::Stem && type == kPreciseIndex) raise(Error::LinguisticSearchUnavailable);
  if (kind == MatchKind::Exact && type == kLinguisticIndex) raise(Error::PreciseSearchUnavailable);
  if (kind == MatchKind::Inflect && type != kInflectionIndex) {
    raise(Error::FeatureUnavailable, "INFLECT");
  }
}

void refuseWordFeatures(const KOVSearchTermQualifier& qualifier, KOVIndexType type) {
  // A Feature term is refused here even though its kind passed checkKind, because setKind gave it
  // the separator kSentence.
  if (qualifier.separator.kind() != KOVSentenceSeparator::kAnywhere) {
    raise(Error::SeparatorUnavailable);
  }
  if (qualifier.subt) raise(Error::FeatureUnavailable, "SUBT", indexTypeName(type));
}

void refuseNgramFeatures(const KOVSearchTermQualifier& qualifier, KOVIndexType type) {
  if (qualifier.level != KOVSearchTermQualifier::kNoLevel) raise(Error::LevelUnavailable);
  if (qualifier.restricted) raise(Error::RestrictedUnavailable);
  if (qualifier.estem) raise(Error::FeatureUnavailable, "ESTEM", indexTypeName(type));
}

}  // namespace

void KOVSearchTermQualifier::setKind(MatchKind newKind) {
  kind = newKind;
  if (kind == MatchKind::Feature || kind == MatchKind::Kind4) {
    separator.setKind(KOVSentenceSeparator::kSentence);
  }
}

void KOVSearchTermQualifier::complies2(KOVIndexType type) const {
  checkKind(kind, type);
  if (tFlag && type != kDualIndex) raise(Error::PreciseSearchUnavailable);
  if (isNgramIndex(type)) {
    refuseWordFeatures(*this, type);
  } else {
    refuseNgramFeatures(*this, type);
  }
  // Being an n-gram type is not enough for this flag: kNgramIndex passes the branch above and is
  // refused here.
  if (csens && type != kCaseNgramIndex) {
    raise(Error::FeatureUnavailable, "CSENS", indexTypeName(type));
  }
}

void KOVMaskedSrchTermQualifier::setSingleCharMask(char mask) {
  // The other mask is compared only once it has been set, as its character means nothing before
  // that. Setting the same single mask twice is allowed.
  if (hasMultiple_ && multiple_ == mask) raise(Error::MasksEqual, mask);
  hasSingle_ = true;
  single_ = mask;
}

void KOVMaskedSrchTermQualifier::setMultipleCharMask(char mask) {
  if (hasSingle_ && single_ == mask) raise(Error::MasksEqual, mask);
  hasMultiple_ = true;
  multiple_ = mask;
}

KOVMaskedSrchTermQualifier KOVMaskedSrchTermQualifier::asCodes() const {
  KOVMaskedSrchTermQualifier codes = *this;
  // A mask that was never set stays unset, so codeOf goes on ignoring it.
  if (hasSingle_) codes.single_ = kSingleMaskCode;
  if (hasMultiple_) codes.multiple_ = kMultipleMaskCode;
  return codes;
}

char KOVMaskedSrchTermQualifier::codeOf(char character) const {
  if (hasSingle_ && character == single_) return kSingleMaskCode;
  if (hasMultiple_ && character == multiple_) return kMultipleMaskCode;
  return character;
}

}  // namespace orn
