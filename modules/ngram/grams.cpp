// The character stream of the n-gram module, and its dictionary keys.
#include "modules/ngram/grams.h"

namespace orn {
namespace {

// A run of characters that combine is normalised in parts of at most this many, counted from the
// run's start. The parts depend on the text alone, so a text gives the same characters wherever it
// was cut, and no more than one part is ever held back. Runs this long only occur in text that is
// made to be odd; the figure is the one that Unicode's stream-safe text format uses.
constexpr std::size_t kLongestRun = 30;

constexpr bool isAsciiByte(char byte) { return static_cast<unsigned char>(byte) < 0x80; }

}  // namespace

std::u32string_view CharacterStream::take(std::string_view piece, bool isLast) {
  pending_ += piece;
  characters_.clear();

  // `start` is where the text not yet normalised begins; `cut`, the last place before which
  // nothing can change what follows.
  std::size_t start = 0;
  std::size_t cut = 0;
  std::size_t run = 0;
  for (std::size_t at = 0; at < pending_.size();) {
    if (isAsciiByte(pending_[at])) {
      cut = at++;
      run = 0;
      continue;
    }
    const Character character = firstCharacter(std::string_view(pending_).substr(at));
    if (!mayCombine(character.code)) {
      cut = at;
      run = 0;
    } else if (++run > kLongestRun) {
      append(std::string_view(pending_).substr(start, at - start));
      start = cut = at;
      run = 1;
    }
    at += character.size;
  }
  const std::size_t ready = isLast ? pending_.size() : cut;
  append(std::string_view(pending_).substr(start, ready - start));
  pending_.erase(0, ready);
  return characters_;
}

void CharacterStream::append(std::string_view text) {
  const std::string normalised = normalise(text, letterCase_);
  for (std::string_view rest = normalised; !rest.empty();) {
    const auto [code, size] = firstCharacter(rest);
    const bool isBlank = isWhiteSpace(code);
    if (!isBlank || !afterBlank_) characters_ += isBlank ? U' ' : code;
    afterBlank_ = isBlank;
    rest.remove_prefix(size);
  }
}

std::u16string gramKey(LetterCase letterCase, char32_t first, char32_t second) {
  std::u16string key = letterCase == LetterCase::Folded ? u"f" : u"c";
  appendUtf16(key, first);
  if (second != kEndOfText) appendUtf16(key, second);
  return key;
}

}  // namespace orn
