// Text as the n-gram module sees it: a row of characters, indexed by their overlapping pairs.
#pragma once

#include <string>
#include <string_view>

#include "modules/common/text/unicode.h"

namespace orn {

// Turns UTF-8 text, which may come in pieces of whole characters, into characters in NFC with one
// blank for every run of white space. The characters do not depend on where the text was cut.
class CharacterStream {
 public:
  explicit CharacterStream(LetterCase letterCase) : letterCase_(letterCase) {}

  // The next characters. Those that the following piece could still change are held back, unless
  // `isLast`. The result is valid until the next call.
  std::u32string_view take(std::string_view piece, bool isLast);

 private:
  void append(std::string_view text);

  LetterCase letterCase_;
  std::string pending_;
  std::u32string characters_;
  bool afterBlank_ = false;
};

// Stands as the second character of the last pair of a text.
constexpr char32_t kEndOfText = 0x110000;

// A dictionary key: 'f' for folded text or 'c' where case is kept, then the characters. A key that
// ends with kEndOfText is also what the keys of all pairs with that first character begin with.
std::u16string gramKey(LetterCase letterCase, char32_t first, char32_t second);

}  // namespace orn
