// The character stream of the n-gram module, and its dictionary keys.
#include "modules/ngram/grams.h"

namespace orn {
namespace {

// Holding back more than this would only serve a text that is nothing but combining marks.
constexpr std::size_t kMostHeldBack = 256;

// Where the last character starts that does not combine with the one before it.
std::size_t lastSafeCut(std::string_view text) {
  for (std::size_t at = text.size(); at > 0;) {
    --at;
    if (text.size() - at > kMostHeldBack) return text.size();
    if (!continuesCharacter(text[at]) && !mayCombine(firstCharacter(text.substr(at)).code))
      return at;
  }
  return 0;
}

}  // namespace

std::u32string_view CharacterStream::take(std::string_view piece, bool isLast) {
  pending_ += piece;
  const std::size_t ready = isLast ? pending_.size() : lastSafeCut(pending_);
  const std::string text = normalise(std::string_view(pending_).substr(0, ready), letterCase_);
  pending_.erase(0, ready);

  characters_.clear();
  for (std::string_view rest = text; !rest.empty();) {
    const auto [code, size] = firstCharacter(rest);
    const bool isBlank = isWhiteSpace(code);
    if (!isBlank || !afterBlank_) characters_ += isBlank ? U' ' : code;
    afterBlank_ = isBlank;
    rest.remove_prefix(size);
  }
  return characters_;
}

std::u16string gramKey(LetterCase letterCase, char32_t first, char32_t second) {
  std::u16string key = letterCase == LetterCase::Folded ? u"f" : u"c";
  appendUtf16(key, first);
  if (second != kEndOfText) appendUtf16(key, second);
  return key;
}

}  // namespace orn
