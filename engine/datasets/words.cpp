// Comparing, compacting and expanding words, and the word area.
#include "code/eheaders/dictionary.h"

namespace orn {
namespace {

bool hasCompactForm(ByteView word) {
  for (std::size_t high = 0; high < word.size(); high += 2) {
    if (word[high] != 0) return false;
  }
  return word.size() > 1;
}

}  // namespace

int compare2Words(ByteView a, ByteView b) { return asText(a).compare(asText(b)); }

void g_compact_word(ByteSpan target, ByteView source, std::uint16_t& length, WordForm& form) {
  source = slice(source, 0, length);
  if (form == WordForm::Undecided) {
    form = hasCompactForm(source) ? WordForm::Compact : WordForm::TwoByte;
  }
  if (form == WordForm::TwoByte) return storeBytes(target, 0, source);

  form = WordForm::Compact;
  length /= 2;
  const ByteSpan compact = slice(target, 0, length);
  for (std::size_t index = 0; index < length; ++index) compact[index] = source[2 * index + 1];
  if (target.data() == source.data()) {
    std::ranges::fill(slice(target, length, source.size() - length), 0);
  }
}

void g_de_compact_word(ByteSpan target, ByteView source, std::uint16_t& length, WordForm& form) {
  source = slice(source, 0, length);
  if (form == WordForm::TwoByte) return storeBytes(target, 0, source);

  target = slice(target, 0, 2 * source.size());
  for (std::size_t index = source.size(); index-- > 0;) {
    target[2 * index + 1] = source[index];
    target[2 * index] = 0;
  }
  form = WordForm::Expanded;
  length *= 2;
}

void DictWordArea::setWord(ByteView word, std::uint32_t value, WordForm form) {
  storeBytes(slice(bytes(), kWord, kMaxWordLength), 0, word);
  storeLE<std::uint16_t>(bytes(), kLength, word.size());
  storeLE<std::uint32_t>(bytes(), kForm, static_cast<std::uint8_t>(form));
  storeLE<std::uint32_t>(bytes(), kValue, value);
  setSecondaryCount(0);
}

DictSecondaryItem DictWordArea::secondary(std::size_t index) const {
  ByteReader in(slice(bytes(), kItems + index * kItemSize, kItemSize));
  const auto key = static_cast<std::uint16_t>(in.le<std::uint32_t>());
  return {key, in.le<std::uint32_t>(), in.le<std::uint32_t>()};
}

void DictWordArea::addSecondary(const DictSecondaryItem& item) {
  const std::size_t index = secondaryCount();
  ByteWriter out(slice(bytes(), kItems + index * kItemSize, kItemSize));
  out.le<std::uint32_t>(item.key);
  out.le<std::uint32_t>(item.first);
  out.le<std::uint32_t>(item.second);
  setSecondaryCount(index + 1);
}

void DictWordArea::setSecondaryCount(std::size_t count) {
  storeLE<std::uint32_t>(bytes(), kItemCount, count);
  set(Field::Used, sizeFor(count) - kHeaderSize);
}

}  // namespace orn
