// Stemming with Snowball, and the layout of a word's dictionary key.
#include "modules/word/word_forms.h"

#include <libstemmer.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "code/headers/admin/settings.h"
#include "modules/common/store/keys.h"
#include "modules/common/text/unicode.h"
#include "platform/os/bytes.h"

namespace orn {
namespace {

// Converts a written word to the form an index keeps, and builds and takes apart the dictionary
// keys made of it. asIndexed normalises, stems if asked, cuts to size, and adds a variant key when
// stemming changed the word; inForm keeps only the word. Keys are split at their first mark, so
// the functions that write them and those that parse them must agree on the layout.
constexpr std::u16string_view kExactPrefix = u"=";
// Leaves room in the key for the prefix, one mark, and one character for each byte of the section
// set.
constexpr std::size_t kLongestWord = kLongestKey - kExactPrefix.size() - 1 - sizeof(SectionSet);

// The result is valid until the next call.
std::string_view stemEnglish(std::string_view word) {
  // The stemmer changes only endings that are made of these letters.
  if (word.empty() || word.back() < 'a' || word.back() > 'z') return word;
  // Snowball keeps the result inside the stemmer and overwrites it on the next call, so each
  // thread has a stemmer of its own.
  thread_local const std::unique_ptr<sb_stemmer, decltype(&sb_stemmer_delete)> stemmer(
      sb_stemmer_new("english", "UTF_8"), sb_stemmer_delete);
  const sb_symbol* stem =
      stemmer ? sb_stemmer_stem(stemmer.get(), asBytes(word).data(), static_cast<int>(word.size()))
              : nullptr;
  if (!stem) KOVException::outOfStorage();
  return asText({stem, static_cast<std::size_t>(sb_stemmer_length(stemmer.get()))});
}

std::u16string cutToFit(std::string_view text) {
  std::u16string word = toUtf16(text);
  if (word.size() > kLongestWord) {
    // If the last unit that fits is a high surrogate, it is dropped too, so that no pair is cut in
    // half.
    word.resize(kLongestWord - (isHighSurrogate(word[kLongestWord - 1]) ? 1 : 0));
  }
  return word;
}

// It fits the dictionary, because a stem has at most two characters that its word lacks.
std::u16string variantKey(std::u16string_view stem, std::u16string_view word) {
  // For the stem "happi" and the word "happy" four characters are shared, so the key is "happi",
  // the mark, 4, "y". parseVariantKey takes "happ" from the stem and appends "y".
  const auto shared = std::ranges::mismatch(stem, word).in1 - stem.begin();
  std::u16string key(stem);
  key += {kVariantMark, static_cast<char16_t>(shared)};
  key += word.substr(shared);
  return key;
}

// What stands before the mark of the sections or of a variant, and what from there on.
std::pair<std::u16string_view, std::u16string_view> splitAtMark(std::u16string_view key) {
  const auto isMark = [](char16_t c) { return c == kSectionsMark || c == kVariantMark; };
  // The first mark decides, because the characters behind it are numbers that can equal a mark
  // themselves.
  const auto mark = std::ranges::find_if(key, isMark);
  return {{key.begin(), mark}, {mark, key.end()}};
}

}  // namespace

IndexedForm mainFormOf(KOVIndexType type) {
  if (type == kPreciseIndex) return IndexedForm::Exact;
  return type == kInflectionIndex ? IndexedForm::Folded : IndexedForm::Stem;
}

IndexedForm formInLanguage(IndexedForm form, std::uint16_t language) {
  return language == kEnglish ? form : unstemmed(form);
}

std::u16string inForm(std::string_view word, IndexedForm form) {
  return asIndexed(word, form).word;
}

IndexedWord asIndexed(std::string_view word, IndexedForm form) {
  const std::string whole = normalise(word, letterCaseOf(form));
  // `kept` is a view into `whole` or into the stemmer's buffer, so it must be used up before
  // another word is stemmed.
  const std::string_view kept = form == IndexedForm::Stem ? stemEnglish(whole) : whole;
  IndexedWord indexed{cutToFit(kept), {}};
  if (kept != whole) indexed.variantKey = variantKey(indexed.word, cutToFit(whole));
  return indexed;
}

std::u16string_view keyPrefix(KOVIndexType type, IndexedForm form) {
  return type == kDualIndex && form == IndexedForm::Exact ? kExactPrefix : u"";
}

void appendSections(std::u16string& key, SectionSet sections) {
  if (sections != 0) key += kSectionsMark;
  // Sections 0x0102 become the characters 2 and 1; zero bytes above the highest set bit are not
  // written.
  for (; sections != 0; sections >>= 8) key += static_cast<char16_t>(sections & 0xFF);
}

WordInSections parseKey(std::u16string_view key, std::u16string_view prefix) {
  if (!key.starts_with(prefix)) return {};
  key.remove_prefix(prefix.size());
  // With an empty prefix, this is what keeps the exact words of a dual index apart from its stems.
  if (key.starts_with(kExactPrefix) || key == kLengthsKey) return {};
  const auto [word, rest] = splitAtMark(key);
  if (rest.starts_with(kVariantMark)) return {};
  SectionSet sections = 0;
  // Reads from the end, as the lowest byte was written first: 2, 1 gives 1, then 0x0102. It stops
  // before the mark at index 0, and without a mark the set stays 0.
  for (std::size_t at = rest.size(); at > 1; --at) sections = sections << 8 | rest[at - 1];
  return {word, sections};
}

std::u16string_view parseVariantKey(std::u16string_view key, std::u16string& word) {
  const auto [stem, rest] = splitAtMark(key);
  if (!rest.starts_with(kVariantMark) || rest.size() < 2) return {};
  word.assign(stem.substr(0, rest[1])).append(rest.substr(2));
  return stem;
}

bool isVariantOf(std::u16string_view key, std::u16string_view other) {
  const auto [stem, rest] = splitAtMark(key);
  return rest.starts_with(kVariantMark) && stem == splitAtMark(other).first;
}

}  // namespace orn
