// Search terms: a text in a code page and a language, with a qualifier.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "code/headers/search/term_qualifier.h"
#include "platform/services/strings.h"

namespace orn {

// Names the class of a term, for readers that hold it as a KOVSearchTermBase.
enum class TermKind : std::uint8_t {
  Plain = 0,      // KOVSearchTerm
  Basic = 1,      // KOVBasicSearchTerm
  Thesaurus = 2,  // KOVThesaurusSearchTerm
  Features = 3,   // KOVFeaturesSearchTerm
  Soundex = 5,    // KOVSoundexSearchTerm
};

class KOVSearchTermBase {
 public:
  static constexpr std::uint16_t kDefaultLanguage = 6011;
  static constexpr Ccsid kDefaultCcsid = 850;
  static constexpr std::uint16_t kRestrictedLanguage = 11438;  // the only one for `restricted`

  virtual ~KOVSearchTermBase() = default;

  virtual std::unique_ptr<KOVSearchTermBase> clone() const = 0;
  virtual void setNeg() { qualifier_.negated = true; }
  virtual void clearNeg() { qualifier_.negated = false; }
  virtual TermKind kind() const = 0;

  // Raises unless an index of this type can look for the term.
  virtual void complies2(KOVIndexType type) const;

  // The bytes as the client sent them, tagged with their code page. Nobody has checked that they
  // are valid in it, nor that the code page is a known one.
  const KOVString& text() const { return text_; }

  std::uint16_t language() const { return language_; }
  void setLanguage(std::uint16_t language) { language_ = language; }
  Ccsid ccsid() const { return ccsid_; }
  void setCcsid(Ccsid ccsid) { ccsid_ = ccsid; }
  const KOVSearchTermQualifier& qualifier() const { return qualifier_; }
  KOVSearchTermQualifier& qualifier() { return qualifier_; }

 protected:
  explicit KOVSearchTermBase(KOVString text) : text_(std::move(text)) {}
  KOVSearchTermBase(const KOVSearchTermBase&) = default;
  KOVSearchTermBase& operator=(const KOVSearchTermBase&) = default;

  mutable KOVString text_;  // KOVSearchTerm::convertMasks respells it without changing its meaning

 private:
  std::uint16_t language_ = kDefaultLanguage;
  Ccsid ccsid_ = kDefaultCcsid;
  KOVSearchTermQualifier qualifier_;
};

// The ordinary term, and the only one that can have masks.
class KOVSearchTerm final : public KOVSearchTermBase {
 public:
  explicit KOVSearchTerm(KOVString text) : KOVSearchTermBase(std::move(text)) {}

  std::unique_ptr<KOVSearchTermBase> clone() const override;
  TermKind kind() const override { return TermKind::Plain; }
  void complies2(KOVIndexType type) const override;

  const KOVMaskedSrchTermQualifier& masks() const { return masks_; }
  KOVMaskedSrchTermQualifier& masks() { return masks_; }

  // Replaces the mask characters, in the text and in masks(), by kSingleMaskCode and
  // kMultipleMaskCode. It compares bytes, so call it before the text changes its code page.
  void convertMasks() const;

 private:
  mutable KOVMaskedSrchTermQualifier masks_;
};

class KOVBasicSearchTerm final : public KOVSearchTermBase {
 public:
  explicit KOVBasicSearchTerm(KOVString text) : KOVSearchTermBase(std::move(text)) {}

  std::unique_ptr<KOVSearchTermBase> clone() const override;
  TermKind kind() const override { return TermKind::Basic; }
};

// A term that the query's thesaurus expands.
class KOVThesaurusSearchTerm final : public KOVSearchTermBase {
 public:
  explicit KOVThesaurusSearchTerm(KOVString text, std::optional<KOVString> secondText = {})
      : KOVSearchTermBase(std::move(text)), secondText_(std::move(secondText)) {}

  std::unique_ptr<KOVSearchTermBase> clone() const override;
  TermKind kind() const override { return TermKind::Thesaurus; }

  // The body of the item that asked for the expansion, unless that was empty.
  const std::optional<KOVString>& secondText() const { return secondText_; }

 private:
  std::optional<KOVString> secondText_;
};

// A term that matches the words that sound like it.
class KOVSoundexSearchTerm final : public KOVSearchTermBase {
 public:
  explicit KOVSoundexSearchTerm(KOVString text) : KOVSearchTermBase(std::move(text)) {}

  std::unique_ptr<KOVSearchTermBase> clone() const override;
  TermKind kind() const override { return TermKind::Soundex; }
  void complies2(KOVIndexType type) const override;
};

// A term with a feature code, 102 to 107. It passes the checks of any other term; an index module
// that knows no features refuses it when it builds its query.
class KOVFeaturesSearchTerm final : public KOVSearchTermBase {
 public:
  KOVFeaturesSearchTerm(KOVString text, std::uint8_t featureCode)
      : KOVSearchTermBase(std::move(text)), featureCode_(featureCode) {}

  std::unique_ptr<KOVSearchTermBase> clone() const override;
  TermKind kind() const override { return TermKind::Features; }

  std::uint8_t featureCode() const { return featureCode_; }

 private:
  std::uint8_t featureCode_;
};

}  // namespace orn
