// The position of a word or a character in its document, and how an occurrence list holds it.
#pragma once

#include <cstdint>

#include "code/eheaders/packed_occurrences.h"

namespace orn {

// The three keys of an occurrence as one number, so that neighbours in a text differ by one. In a
// word index the keys are paragraph, sentence and word; an n-gram index just counts characters.
using Position = std::uint32_t;

constexpr Position kPositionsPerSentence = 256;
constexpr Position kSentencesPerParagraph = 255;
constexpr Position kPositionsPerParagraph = kPositionsPerSentence * kSentencesPerParagraph;
constexpr Position kLastPosition = kPositionsPerParagraph * (Position{UINT16_MAX} + 1) - 1;

constexpr Position makePosition(Position paragraph, Position sentence, Position word) {
  return paragraph * kPositionsPerParagraph + sentence * kPositionsPerSentence + word;
}

constexpr Occurrence asOccurrence(Position position) {
  return {
      .key1 = static_cast<std::uint16_t>(position / kPositionsPerParagraph),
      .key2 = static_cast<std::uint8_t>(position / kPositionsPerSentence % kSentencesPerParagraph),
      .key3 = static_cast<std::uint8_t>(position % kPositionsPerSentence)};
}

// Calls visit(position) for each of the packed occurrences.
template <typename Visit>
[[gnu::flatten]] void forEachPosition(ByteView packed, Visit visit) {
  for (ByteReader in(packed); !in.atEnd();) {
    const Occurrence occurrence = unpackOccurrence(in);
    visit(makePosition(occurrence.key1, occurrence.key2, occurrence.key3));
  }
}

inline std::uint32_t countPositions(ByteView packed) {
  std::uint32_t count = 0;
  for (std::size_t at = 0; at < packed.size(); at += packedSizeFrom(packed[at])) ++count;
  return count;
}

}  // namespace orn
