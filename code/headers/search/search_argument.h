// A search argument: terms, in order, that one operator combines.
#pragma once

#include <memory>
#include <vector>

#include "code/headers/search/search_term.h"
#include "code/headers/search/token_type.h"

namespace orn {

class KOVSearchArgument {
 public:
  using Terms = std::vector<std::unique_ptr<KOVSearchTermBase>>;

  explicit KOVSearchArgument(KOVTokenType combinedBy = KOVTokenType::Or) : operator_(combinedBy) {}
  KOVSearchArgument(const KOVSearchArgument& other);
  KOVSearchArgument(KOVSearchArgument&&) noexcept = default;
  KOVSearchArgument& operator=(KOVSearchArgument other) noexcept;

  // Both append a copy.
  void add(const KOVSearchTerm& term);
  void add(const KOVBasicSearchTerm& term);

  // Checks every term, in order.
  void complies2(KOVIndexType type) const;

  // Negates the terms, in order, and leaves the operator alone. Raises 452 on reaching one whose
  // separator is kSentence.
  void setNegated();
  void clearNegated();

  // Makes it as new, with the operator Or.
  void clear();

  const Terms& terms() const { return terms_; }

  // Or between alternatives, And between negated terms.
  KOVTokenType getOperator() const { return operator_; }
  void setOperator(KOVTokenType combinedBy) { operator_ = combinedBy; }

  // Whether a KOVSearchTerm was negated already when it was added.
  bool hasNegatedTerm() const { return hasNegatedTerm_; }

 protected:
  void append(const KOVSearchTermBase& term) { terms_.push_back(term.clone()); }

 private:
  Terms terms_;
  KOVTokenType operator_;
  bool hasNegatedTerm_ = false;
};

// An argument that also takes the terms that are meant for word indexes. It has no state of its
// own, so a copy as a KOVSearchArgument loses nothing.
class KOVRXSearchArgument : public KOVSearchArgument {
 public:
  using KOVSearchArgument::add;
  void add(const KOVSoundexSearchTerm& term) { append(term); }
  void add(const KOVThesaurusSearchTerm& term) { append(term); }
  void add(const KOVFeaturesSearchTerm& term) { append(term); }
};

}  // namespace orn
