// The kinds of token that a query is made of.
#pragma once

#include <cstdint>

namespace orn {

enum class KOVTokenType : std::uint8_t {
  Criterion = 0,
  NegatedCriterion = 1,

  // The three kinds of proximity criterion.
  SameDocument = 2,
  SameParagraph = 3,
  SameSentence = 4,

  And = 5,
  Or = 6,
  StartSubquery = 7,
  EndSubquery = 8,
  FreeText = 9,
};

}  // namespace orn
