// How a search term is to be matched, and which index types can match it that way.
#pragma once

#include <cstdint>

#include "code/headers/admin/index_types.h"

namespace orn {

// The kind of match. The numbered kinds have no name because no index module gives them a meaning.
enum class MatchKind : std::uint8_t {
  Stem = 0,
  Feature = 1,
  Exact = 2,
  Kind3 = 3,
  Kind4 = 4,
  Default = 5,  // whatever the index type does by itself
  Inflect = 6,
};

class KOVSentenceSeparator {
 public:
  static constexpr char kAnywhere = 'A';
  static constexpr char kSentence = 'S';

  void setKind(char kind) { kind_ = kind; }
  char kind() const { return kind_; }

 private:
  char kind_ = kAnywhere;
};

struct KOVSearchTermQualifier {
  static constexpr std::uint8_t kNoLevel = 16;

  // The kinds Feature and Kind4 also set the separator to kSentence.
  void setKind(MatchKind newKind);

  // Raises the error of the first setting that an index of this type can't honour: 431, 432, 436,
  // 437, 439 or 444.
  void complies2(KOVIndexType type) const;

  bool negated = false;
  bool subt = false;
  MatchKind kind = MatchKind::Default;
  KOVSentenceSeparator separator;
  std::uint8_t level = kNoLevel;
  bool tFlag = false;  // an exact match that only a dual index accepts; comes with MatchKind::Exact
  bool restricted = false;
  bool csens = false;  // case matters
  bool estem = false;
};

// The characters of a term's text that stand for one character and for any number of them.
class KOVMaskedSrchTermQualifier {
 public:
  // What KOVSearchTerm::convertMasks puts in their place.
  static constexpr char kSingleMaskCode = '\x01';
  static constexpr char kMultipleMaskCode = '\x02';

  // Both raise 433, and change nothing, when the other mask is set to the same character.
  void setSingleCharMask(char mask);
  void setMultipleCharMask(char mask);

  bool hasSingleCharMask() const { return hasSingle_; }
  bool hasMultipleCharMask() const { return hasMultiple_; }
  bool hasAnyMask() const { return hasSingle_ || hasMultiple_; }
  char singleCharMask() const { return single_; }
  char multipleCharMask() const { return multiple_; }

  // The code of a mask character; any other stands for itself.
  char codeOf(char character) const;

  // The same masks, spelt as their codes.
  KOVMaskedSrchTermQualifier asCodes() const;

 private:
  bool hasSingle_ = false;
  char single_ = 's';
  bool hasMultiple_ = false;
  char multiple_ = 'm';
};

}  // namespace orn
