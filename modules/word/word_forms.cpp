// Stemming with Snowball, and the layout of a word's dictionary key.
#include "modules/word/word_forms.h"

#include <libstemmer.h>

#include <memory>

#include "code/headers/admin/settings.h"
#include "modules/common/store/keys.h"
#include "modules/common/text/unicode.h"
#include "platform/os/bytes.h"

namespace orn {
namespace {

constexpr std::u16string_view kExactPrefix = u"=";
constexpr std::size_t kLongestWord = kLongestKey - kExactPrefix.size() - 1 - sizeof(SectionSet);

void stemEnglish(std::string& word) {
  // The stemmer changes only endings that are made of these letters.
  if (word.empty() || word.back() < 'a' || word.back() > 'z') return;
  thread_local const std::unique_ptr<sb_stemmer, decltype(&sb_stemmer_delete)> stemmer(
      sb_stemmer_new("english", "UTF_8"), sb_stemmer_delete);
  const sb_symbol* stem =
      stemmer ? sb_stemmer_stem(stemmer.get(), asBytes(word).data(), static_cast<int>(word.size()))
              : nullptr;
  if (!stem) KOVException::outOfStorage();
  word = asText({stem, static_cast<std::size_t>(sb_stemmer_length(stemmer.get()))});
}

}  // namespace

IndexedForm mainFormOf(KOVIndexType type) {
  if (type == kPreciseIndex) return IndexedForm::Exact;
  return type == kInflectionIndex ? IndexedForm::Folded : IndexedForm::Stem;
}

IndexedForm formInLanguage(IndexedForm form, std::uint16_t language) {
  return form == IndexedForm::Stem && language != kEnglish ? IndexedForm::Folded : form;
}

std::u16string inForm(std::string_view word, IndexedForm form) {
  std::string text = normalise(word, letterCaseOf(form));
  if (form == IndexedForm::Stem) stemEnglish(text);
  std::u16string result = toUtf16(text);
  if (result.size() > kLongestWord) {
    result = result.substr(0, kLongestWord - (isHighSurrogate(result[kLongestWord - 1]) ? 1 : 0));
  }
  return result;
}

std::u16string_view keyPrefix(KOVIndexType type, IndexedForm form) {
  return type == kDualIndex && form == IndexedForm::Exact ? kExactPrefix : u"";
}

void appendSections(std::u16string& key, SectionSet sections) {
  if (sections != 0) key += kSectionsMark;
  for (; sections != 0; sections >>= 8) key += static_cast<char16_t>(sections & 0xFF);
}

WordInSections parseKey(std::u16string_view key, std::u16string_view prefix) {
  if (!key.starts_with(prefix)) return {};
  key.remove_prefix(prefix.size());
  if (key.starts_with(kExactPrefix) || key == kLengthsKey) return {};
  WordInSections result{key.substr(0, key.find(kSectionsMark))};
  for (std::size_t at = key.size(); at > result.word.size() + 1; --at) {
    result.sections = result.sections << 8 | key[at - 1];
  }
  return result;
}

}  // namespace orn
