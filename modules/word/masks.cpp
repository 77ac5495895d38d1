// Matching words against patterns, in time proportional to the product of their lengths at worst.
#include "modules/word/masks.h"

#include <algorithm>
#include <optional>

#include "modules/common/text/unicode.h"

namespace orn {
namespace {

void skipCharacter(std::u16string_view& word) {
  word.remove_prefix(isHighSurrogate(word.front()) && word.size() > 1 ? 2 : 1);
}

}  // namespace

std::u16string_view fixedPrefix(std::u16string_view pattern) {
  return pattern.substr(0, std::min(pattern.find(kAnyCharacter), pattern.find(kAnyCharacters)));
}

bool matchesPattern(std::u16string_view word, std::u16string_view pattern) {
  // After a mismatch only the latest mask for many characters needs to take one more.
  struct Retry {
    std::u16string_view word;
    std::u16string_view pattern;
  };
  std::optional<Retry> retry;
  while (!word.empty()) {
    if (pattern.starts_with(kAnyCharacters)) {
      pattern.remove_prefix(1);
      retry = Retry{word, pattern};
    } else if (pattern.starts_with(kAnyCharacter)) {
      pattern.remove_prefix(1);
      skipCharacter(word);
    } else if (pattern.starts_with(word.front())) {
      pattern.remove_prefix(1);
      word.remove_prefix(1);
    } else if (retry) {
      skipCharacter(retry->word);
      word = retry->word;
      pattern = retry->pattern;
    } else {
      return false;
    }
  }
  return pattern.find_first_not_of(kAnyCharacters) == std::u16string_view::npos;
}

}  // namespace orn
