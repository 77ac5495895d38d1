// What a query asks of its result, and what kind of query it is.
#pragma once

#include <cstdint>

#include "code/headers/admin/index_types.h"

namespace orn {

// A condition that the request doesn't give is 0.
struct KOVProcessingConditions {
  // Takes every field of `other`, and counts as given whether or not that was.
  void take(const KOVProcessingConditions& other) {
    *this = other;
    given = true;
  }

  double lowestValue = 0;           // documents of a lower value are not delivered
  std::uint32_t mostDocuments = 0;  // to deliver; 0 is no limit
  bool ranking = false;             // also the query builder's mode
  bool deliverDocuments = false;    // set along with ranking, and by every search start
  bool given = false;
  int commandFlag = 0;  // the search command's; it arrives only along with another condition
};

struct KOVQueryType {
  static constexpr std::uint8_t kCriteria = 1;
  static constexpr std::uint8_t kFreeText = 2;

  bool hasCriteria() const { return (content & kCriteria) != 0; }
  bool hasFreeText() const { return (content & kFreeText) != 0; }

  char tag = 't';
  std::uint8_t content = 0;

  // The common type of the scope, for the word module only: the n-gram module finds the default.
  KOVIndexType indexType = kDefaultIndexType;
};

}  // namespace orn
