// The terms of one search argument.
#include "code/headers/search/search_argument.h"

#include "platform/services/errors.h"

namespace orn {

// An argument holds a list of terms together with the operator that joins them, and its checks and
// negation run over the terms one by one. Copying appends the other argument's terms singly and
// takes over its flag for negated terms.
KOVSearchArgument::KOVSearchArgument(const KOVSearchArgument& other)
    : operator_(other.operator_), hasNegatedTerm_(other.hasNegatedTerm_) {
  terms_.reserve(other.terms_.size());
  for (const auto& term : other.terms_) append(*term);
}

// The parameter is already a copy, so a failure to copy happens before this object changes, and
// the body only moves.
KOVSearchArgument& KOVSearchArgument::operator=(KOVSearchArgument other) noexcept {
  terms_ = std::move(other.terms_);
  operator_ = other.operator_;
  hasNegatedTerm_ = other.hasNegatedTerm_;
  return *this;
}

void KOVSearchArgument::add(const KOVSearchTerm& term) {
  append(term);
  if (term.qualifier().negated) hasNegatedTerm_ = true;
}

void KOVSearchArgument::add(const KOVBasicSearchTerm& term) { append(term); }

void KOVSearchArgument::complies2(KOVIndexType type) const {
  for (const auto& term : terms_) term->complies2(type);
}

void KOVSearchArgument::setNegated() {
  for (const auto& term : terms_) {
    // Terms of kind Feature or Kind4 end up here, since setKind gives them this separator.
    if (term->qualifier().separator.kind() == KOVSentenceSeparator::kSentence) {
      raise(Error::BadNegatedArgument);
    }
    term->setNeg();
  }
}

void KOVSearchArgument::clearNegated() {
  for (const auto& term : terms_) term->clearNeg();
}

void KOVSearchArgument::clear() {
  terms_.clear();
  operator_ = KOVTokenType::Or;
  hasNegatedTerm_ = false;
}

}  // namespace orn
