// What the index modules need to know about Unicode: character classes, NFC and case folding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orn {

struct Character {
  char32_t code;
  std::size_t size;  // in bytes of UTF-8
};

// The character at the start of `text`, which must not be empty. A byte that starts no valid
// character is read as a blank.
Character firstCharacter(std::string_view text);

constexpr bool continuesCharacter(char byte) { return (byte & 0xC0) == 0x80; }

// A letter, a mark or a digit.
bool isWordCharacter(char32_t code);
bool isWhiteSpace(char32_t code);

// Whether the character may join the one before it when text is normalised.
bool mayCombine(char32_t code);

enum class LetterCase { Kept, Folded };

// Valid UTF-8 text in NFC, case-folded if asked.
std::string normalise(std::string_view text, LetterCase letterCase);

void appendUtf16(std::u16string& out, char32_t code);
std::u16string toUtf16(std::string_view text);
std::string toUtf8(std::u16string_view text);

constexpr bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace orn
