// Words with masks, which stand for one character or for any number of them.
#pragma once

#include <string_view>

namespace orn {

// How the masks are written in a pattern. Neither can be part of a word.
constexpr char16_t kAnyCharacter = u'?';
constexpr char16_t kAnyCharacters = u'*';

// The start of the pattern that every matching word begins with: all of it, if it has no mask.
std::u16string_view fixedPrefix(std::u16string_view pattern);

bool matchesPattern(std::u16string_view word, std::u16string_view pattern);

}  // namespace orn
