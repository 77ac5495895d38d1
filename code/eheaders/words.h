// Words as the dictionaries know them: two bytes a character, the high byte first.
#pragma once

#include "platform/os/bytes.h"

namespace orn {

inline constexpr std::size_t kMaxWordLength = 254;  // bytes of the two-byte form

enum class WordForm : std::uint8_t {
  TwoByte = 0,
  Compact = 1,   // the low bytes alone, the high ones all being zero
  Expanded = 2,  // two-byte form made from the compact one
  Undecided = 0xFF,
};

// Negative, 0 or positive: unsigned bytes over the shorter length, then the shorter first.
int compare2Words(ByteView a, ByteView b);

// Both take `length` bytes from `source` to `target`, which may be the same bytes, and bring
// `length` and `form` up to date.
//
// Makes the compact form if `form` says Compact, or says Undecided and the word allows it.
void g_compact_word(ByteSpan target, ByteView source, std::uint16_t& length, WordForm& form);
// Expands the word unless `form` says TwoByte.
void g_de_compact_word(ByteSpan target, ByteView source, std::uint16_t& length, WordForm& form);

}  // namespace orn
