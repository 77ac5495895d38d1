// The classic four-character Soundex code.
#include "modules/word/soundex.h"

#include <optional>

namespace orn {
namespace {

constexpr std::size_t kCodeLength = 4;

// A vowel is not coded, but parts two consonants of one class. H and W do not even do that.
constexpr char kVowel = '0';
constexpr char kSilent = '-';
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kSounds = "0123012-02245501262301-202";

std::optional<std::size_t> placeInAlphabet(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - u'a';
  if (c >= u'A' && c <= u'Z') return c - u'A';
  return std::nullopt;
}

}  // namespace

std::string soundex(std::u16string_view word) {
  const auto first = word.empty() ? std::nullopt : placeInAlphabet(word.front());
  if (!first) return {};
  std::string code(1, kAlphabet[*first]);
  char previous = kSounds[*first];
  for (const char16_t c : word.substr(1)) {
    const auto letter = placeInAlphabet(c);
    if (!letter || kSounds[*letter] == kSilent) continue;
    const char sound = kSounds[*letter];
    if (sound != kVowel && sound != previous) code += sound;
    previous = sound;
  }
  code.resize(kCodeLength, '0');
  return code;
}

}  // namespace orn
