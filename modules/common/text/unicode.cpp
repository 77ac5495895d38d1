// Character classes and normalisation, on top of utf8proc, with short cuts for ASCII.
#include "modules/common/text/unicode.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

namespace orn {
namespace {

// Classifies characters, brings UTF-8 into NFC, and converts between UTF-8 and UTF-16. Text passes
// through cheap tests first, and normalise turns to the utf8proc tables only when both isAscii and
// needsNoTables say no. The loops over UTF-8 characters rest on firstCharacter, which takes at
// least one byte even from broken input, so they come to an end. The functions share no state.
constexpr char32_t kFirstNonAscii = 0x80;
constexpr char32_t kNextLine = 0x85;
constexpr char32_t kFirstHangulVowel = 0x1161;
constexpr char32_t kLastHangulFinal = 0x11C2;
constexpr char32_t kFirstIdeograph = 0x4E00;
constexpr char32_t kLastIdeograph = 0x9FFF;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char16_t kHighSurrogates = 0xD800;
constexpr char16_t kLowSurrogates = 0xDC00;
constexpr int kSurrogateBits = 10;
constexpr char32_t kSurrogateMask = (1 << kSurrogateBits) - 1;

const utf8proc_uint8_t* bytesOf(std::string_view text) {
  return reinterpret_cast<const utf8proc_uint8_t*>(text.data());
}

utf8proc_category_t categoryOf(char32_t code) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(code));
}

bool isMark(utf8proc_category_t category) {
  // This relies on utf8proc numbering the three mark categories in a row; the ranges for letters
  // and separators below do the same.
  return category >= UTF8PROC_CATEGORY_MN && category <= UTF8PROC_CATEGORY_ME;
}

// U+1000 to U+CFFF, which has the ideographs, and neither overlong forms nor surrogates.
bool startsPlainThreeBytes(std::string_view text) {
  // The bounds are plain chars like the text, so the comparison holds whether char is signed or
  // not.
  return text.size() >= 3 && text[0] >= '\xE1' && text[0] <= '\xEC' &&
         continuesCharacter(text[1]) && continuesCharacter(text[2]);
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char byte) { return byte < kFirstNonAscii; });
}

// ASCII and the common ideographs are in NFC in any order, and only A to Z among them have a case.
bool needsNoTables(std::string_view text) {
  while (!text.empty()) {
    const auto [code, size] = firstCharacter(text);
    if (code >= kFirstNonAscii && (code < kFirstIdeograph || code > kLastIdeograph)) return false;
    text.remove_prefix(size);
  }
  return true;
}

std::string mapped(std::string_view text, int options) {
  utf8proc_uint8_t* result = nullptr;
  const auto size = utf8proc_map(bytesOf(text), static_cast<utf8proc_ssize_t>(text.size()), &result,
                                 static_cast<utf8proc_option_t>(options));
  // utf8proc allocates the result with malloc, so it must be released with free. After an error
  // the pointer is null, which free accepts.
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(result, std::free);
  if (size == UTF8PROC_ERROR_NOMEM) throw std::bad_alloc();
  // Text that utf8proc rejects, such as invalid UTF-8, comes back unchanged.
  return size < 0 ? std::string(text) : std::string(result, result + size);
}

}  // namespace

Character firstCharacter(std::string_view text) {
  const auto first = static_cast<unsigned char>(text.front());
  if (first < kFirstNonAscii) return {first, 1};
  if (startsPlainThreeBytes(text)) {
    // The lead byte gives 4 bits and the others 6 each: E4 B8 80 becomes 0x4000 | 0xE00 | 0, which
    // is U+4E00.
    return {static_cast<char32_t>((first & 0x0F) << 12 | (text[1] & 0x3F) << 6 | (text[2] & 0x3F)),
            3};
  }
  utf8proc_int32_t code = 0;
  const auto size =
      utf8proc_iterate(bytesOf(text), static_cast<utf8proc_ssize_t>(text.size()), &code);
  // Passing over just one byte lets the caller find a valid character right behind a broken one.
  if (size < 0) return {U' ', 1};
  return {static_cast<char32_t>(code), static_cast<std::size_t>(size)};
}

bool isWordCharacter(char32_t code) {
  const auto category = categoryOf(code);
  const bool isLetter = category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO;
  return isLetter || isMark(category) || category == UTF8PROC_CATEGORY_ND;
}

bool isWhiteSpace(char32_t code) {
  if (code < kFirstNonAscii) return code == U' ' || (code >= U'\t' && code <= U'\r');
  const auto category = categoryOf(code);
  // U+0085 is a control character by category, so the range of separators would miss it.
  return code == kNextLine ||
         (category >= UTF8PROC_CATEGORY_ZS && category <= UTF8PROC_CATEGORY_ZP);
}

bool mayCombine(char32_t code) {
  // Hangul vowels and finals are letters, not marks, yet they join a preceding consonant or
  // syllable in NFC.
  return isMark(categoryOf(code)) || (code >= kFirstHangulVowel && code <= kLastHangulFinal);
}

std::string normalise(std::string_view text, LetterCase letterCase) {
  constexpr int kNfc = UTF8PROC_STABLE | UTF8PROC_COMPOSE;
  if (!isAscii(text) && !needsNoTables(text)) {
    const std::string composed = mapped(text, kNfc);
    // Folding can take a character apart, so the result is composed again: U+0390 folds to three
    // code points, which join to one.
    return letterCase == LetterCase::Kept ? composed : mapped(composed, kNfc | UTF8PROC_CASEFOLD);
  }
  std::string result(text);
  if (letterCase == LetterCase::Folded) {
    // Bytes of longer characters have the top bit set and never fall between A and Z, so
    // ideographs pass unharmed.
    for (char& c : result) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return result;
}

void appendUtf16(std::u16string& out, char32_t code) {
  if (code < kFirstSupplementary) {
    out += static_cast<char16_t>(code);
    return;
  }
  // U+1F600 leaves 0xF600 here; its upper bits 0x3D and lower bits 0x200 give the pair D83D DE00.
  code -= kFirstSupplementary;
  out += static_cast<char16_t>(kHighSurrogates + (code >> kSurrogateBits));
  out += static_cast<char16_t>(kLowSurrogates + (code & kSurrogateMask));
}

std::u16string toUtf16(std::string_view text) {
  // Widening byte by byte is right for ASCII alone, where each byte is a whole character.
  if (isAscii(text)) return std::u16string(text.begin(), text.end());
  std::u16string result;
  while (!text.empty()) {
    const Character character = firstCharacter(text);
    appendUtf16(result, character.code);
    text.remove_prefix(character.size);
  }
  return result;
}

std::string toUtf8(std::u16string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (isHighSurrogate(text[i]) && i + 1 < text.size()) {
      const char32_t low = text[++i] & kSurrogateMask;
      // Reverses appendUtf16: D83D DE00 gives 0x3D << 10 | 0x200, or 0xF600, and adding 0x10000
      // restores U+1F600.
      code = kFirstSupplementary + ((code & kSurrogateMask) << kSurrogateBits | low);
    }
    utf8proc_uint8_t bytes[4];
    const auto size = utf8proc_encode_char(static_cast<utf8proc_int32_t>(code), bytes);
    result.append(bytes, bytes + size);
  }
  return result;
}

}  // namespace orn
