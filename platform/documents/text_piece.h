// A stretch of a document's text, and the sections in which it lies.
#pragma once

#include <cstdint>
#include <string_view>

namespace orn {

// Bit n stands for section n of the index's document model.
using SectionSet = std::uint64_t;

struct TextPiece {
  std::string_view text;    // valid UTF-8, whole characters, never empty; may end inside a word
  SectionSet sections = 0;  // sections nest, so there may be several; 0 outside any
};

}  // namespace orn
