// The forms in which words are indexed, and the dictionary keys made of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "code/headers/admin/index_types.h"
#include "modules/common/text/unicode.h"
#include "platform/documents/text_piece.h"

namespace orn {

enum class IndexedForm : std::uint8_t { Stem, Folded, Exact };

constexpr LetterCase letterCaseOf(IndexedForm form) {
  return form == IndexedForm::Exact ? LetterCase::Kept : LetterCase::Folded;
}

constexpr IndexedForm unstemmed(IndexedForm form) {
  return form == IndexedForm::Stem ? IndexedForm::Folded : form;
}

// The form that an index of this type keeps. A dual index keeps the exact one as well.
IndexedForm mainFormOf(KOVIndexType type);

// Only English has stems; for another language Stem becomes Folded.
IndexedForm formInLanguage(IndexedForm form, std::uint16_t language);

// `word` is UTF-8 as written. The result is cut to what the dictionary holds.
std::u16string inForm(std::string_view word, IndexedForm form);

// The same for a word of a document.
struct IndexedWord {
  std::u16string word;
  std::u16string variantKey;  // empty unless stemming has changed it
};
IndexedWord asIndexed(std::string_view word, IndexedForm form);

// A word has one dictionary key, and so one list, for each combination of sections it occurs in:
//
//   '='        only before the exact words of a dual index, to keep them apart from its stems
//   word
//   U+0001     only inside sections, followed by their bits, eight to a character, lowest first
std::u16string_view keyPrefix(KOVIndexType type, IndexedForm form);
void appendSections(std::u16string& key, SectionSet sections);
constexpr char16_t kSectionsMark = u'\1';

struct WordInSections {
  std::u16string_view word;  // empty if the key is not that of a word with this prefix
  SectionSet sections = 0;
};
WordInSections parseKey(std::u16string_view key, std::u16string_view prefix);

// Masks and Soundex are about whole words, so an index of stems also remembers each case-folded
// word that differs from its stem. Such a variant has a key without a list, which comes directly
// behind the keys of its stem:
//
//   stem
//   U+0002
//   one character   how many characters of the stem the word begins with
//   the rest of the word
constexpr char16_t kVariantMark = u'\2';

// Answers the stem and sets `word`. The answer is empty for any other key.
std::u16string_view parseVariantKey(std::u16string_view key, std::u16string& word);

// Whether `key` is that of a variant, and `other` any key with the same stem.
bool isVariantOf(std::u16string_view key, std::u16string_view other);

}  // namespace orn
