// The two small values that describe an index everywhere: its type and its generation selectors.
#pragma once

#include <cstdint>

namespace orn {

// Which generation of a group of data sets is active.
using KOVActiveDB = std::uint8_t;
inline constexpr KOVActiveDB kNoGeneration = 0;
inline constexpr KOVActiveDB kGeneration1 = 1;
inline constexpr KOVActiveDB kGeneration2 = 2;

// The generation that is written while `active` is being read.
constexpr KOVActiveDB otherGeneration(KOVActiveDB active) {
  return active == kGeneration1 ? kGeneration2 : kGeneration1;
}

// 1 to 4 and 7 are word indexes, 5 and 6 n-gram indexes. A type that comes from a file or a request
// may hold any value; the index factory refuses the unknown ones.
using KOVIndexType = std::uint8_t;
inline constexpr KOVIndexType kLinguisticIndex = 1;
inline constexpr KOVIndexType kDualIndex = 2;
inline constexpr KOVIndexType kPreciseIndex = 3;
inline constexpr KOVIndexType kFeatureIndex = 4;
inline constexpr KOVIndexType kNgramIndex = 5;
inline constexpr KOVIndexType kCaseNgramIndex = 6;
inline constexpr KOVIndexType kInflectionIndex = 7;
inline constexpr KOVIndexType kDefaultIndexType = kLinguisticIndex;

constexpr bool isNgramIndex(KOVIndexType type) {
  return type == kNgramIndex || type == kCaseNgramIndex;
}

// The bit of an index's flag word that is set when it uses a document model, and its mask.
inline constexpr int kDocumentModelBit = 0;
inline constexpr std::uint16_t kDocumentModelFlag = 1U << kDocumentModelBit;

}  // namespace orn
