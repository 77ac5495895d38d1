// The tokens that say what to look for: the three criteria and free text.
//
// Every check raises 446 for section names without a document model, and then the errors of the
// terms. Copies share their section names.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "code/headers/search/query_token.h"
#include "code/headers/search/search_argument.h"
#include "code/headers/search/section_names.h"
#include "code/template/ref_count_link.h"

namespace orn {

class KOVQueryCriterionBase : public KOVQueryToken {
 public:
  // Keeps a copy of the argument.
  virtual void add(KOVSearchArgument& argument) = 0;

  // Shares the set; null takes the limit away.
  void setSectionNames(KOVSectionNames* names) { sections_ = KOVRefCountLink(names); }

  // Null when the criterion holds for the whole document.
  const KOVSectionNames* sectionNames() const { return sections_.get(); }

 protected:
  KOVQueryCriterionBase() = default;
  KOVQueryCriterionBase(const KOVQueryCriterionBase&) = default;

  // Assigning a criterion replaces what it looks for, and not where.
  KOVQueryCriterionBase& operator=(const KOVQueryCriterionBase&) { return *this; }

  KOVRefCountLink<KOVSectionNames> sections_;
};

// Documents that hold any term of its argument.
class KOVQueryCriterion final : public KOVQueryCriterionBase {
 public:
  KOVQueryCriterion() = default;
  KOVQueryCriterion(const KOVQueryCriterion& other);
  KOVQueryCriterion& operator=(const KOVQueryCriterion& other);

  KOVTokenType tokenType() const override { return KOVTokenType::Criterion; }
  int accept(KOVQueryTokenVisitor& visitor) const override { return visitor.visit(*this); }
  void complies2(KOVIndexType type, bool documentModel) override;

  // Raises 451 for an argument with a negated term, and for a second argument.
  void add(KOVSearchArgument& argument) override;

  // Null before add. A parsed criterion always has its argument, with at least one term.
  const KOVSearchArgument* argument() const { return argument_ ? &*argument_ : nullptr; }

 private:
  std::optional<KOVSearchArgument> argument_;
};

// Documents that hold no term of its argument or, with section names, hold one outside them.
class KOVNegatedQueryCriterion final : public KOVQueryCriterionBase {
 public:
  KOVNegatedQueryCriterion() = default;
  KOVNegatedQueryCriterion(const KOVNegatedQueryCriterion& other);
  KOVNegatedQueryCriterion& operator=(const KOVNegatedQueryCriterion& other);

  KOVTokenType tokenType() const override { return KOVTokenType::NegatedCriterion; }
  int accept(KOVQueryTokenVisitor& visitor) const override { return visitor.visit(*this); }

  // For a word index this also moves the negation from the terms to the section names, if there
  // are any: the terms are plain alternatives again and sectionNames()->isNegated() is true.
  void complies2(KOVIndexType type, bool documentModel) override;

  // The copy has its terms negated and combined by And. Raises 452 for a second argument, and for
  // a term that can't be negated.
  void add(KOVSearchArgument& argument) override;

  // Null before add. A parsed criterion always has its argument, with at least one term.
  const KOVSearchArgument* argument() const { return argument_ ? &*argument_ : nullptr; }

 private:
  std::optional<KOVSearchArgument> argument_;
};

// Documents that hold a term of each argument within one document, paragraph or sentence.
class KOVProximityQueryCriterion final : public KOVQueryCriterionBase {
 public:
  // SameDocument, SameParagraph or SameSentence.
  explicit KOVProximityQueryCriterion(KOVTokenType kind) : kind_(kind) {}
  KOVProximityQueryCriterion(const KOVProximityQueryCriterion& other);
  KOVProximityQueryCriterion& operator=(const KOVProximityQueryCriterion& other);

  KOVTokenType tokenType() const override { return kind_; }
  int accept(KOVQueryTokenVisitor& visitor) const override { return visitor.visit(*this); }
  void complies2(KOVIndexType type, bool documentModel) override;

  // Sets the operator of `argument` itself to Or before copying it.
  void add(KOVSearchArgument& argument) override;

  // At least two in a parsed criterion.
  const std::vector<KOVSearchArgument>& arguments() const { return arguments_; }

 private:
  std::vector<KOVSearchArgument> arguments_;
  KOVTokenType kind_;
};

// A text whose words rank the documents.
class KOVFreeTextArgument final : public KOVQueryToken {
 public:
  explicit KOVFreeTextArgument(const KOVSearchTermBase& term) : term_(term.clone()) {}
  KOVFreeTextArgument(const KOVFreeTextArgument& other);
  KOVFreeTextArgument& operator=(const KOVFreeTextArgument& other);

  KOVTokenType tokenType() const override { return KOVTokenType::FreeText; }
  int accept(KOVQueryTokenVisitor& visitor) const override { return visitor.visit(*this); }

  // Before anything else, raises 439 for an n-gram index.
  void complies2(KOVIndexType type, bool documentModel) override;

  const KOVSearchTermBase& term() const { return *term_; }

  // As for a criterion.
  void setSectionNames(KOVSectionNames* names) { sections_ = KOVRefCountLink(names); }
  const KOVSectionNames* sectionNames() const { return sections_.get(); }

 private:
  std::unique_ptr<KOVSearchTermBase> term_;
  KOVRefCountLink<KOVSectionNames> sections_;
};

}  // namespace orn
