// Words as they stand in the dictionaries.
#include "engine/datasets/dictionary_format.h"

#include <algorithm>

namespace orn {

// Gives words one order whichever form they are stored in, and makes record keys from them. Keys
// and mixed comparisons use the two-byte form, so a compact word of bytes 41 42 counts as 00 41 00
// 42; the unused key bytes stay 0.
dictionary::Key WordView::key() const {
  dictionary::Key key = {dictionary::kWordRecord};
  for (std::size_t index = 0; index < std::min(length(), dictionary::kKeyTextLength); ++index) {
    key[dictionary::kKeyText + index] = (*this)[index];
  }
  return key;
}

std::pair<std::uint16_t, WordForm> WordView::expandInto(ByteSpan target) const {
  std::uint16_t size = bytes.size();
  WordForm written = form();
  g_de_compact_word(target, bytes, size, written);
  return {size, written};
}

int compareBeginnings(WordView a, WordView b) {
  if (a.isCompact == b.isCompact) {
    const std::size_t shorter = std::min(a.bytes.size(), b.bytes.size());
    return compare2Words(a.bytes.first(shorter), b.bytes.first(shorter));
  }
  // Only words of different forms get here, and indexing expands the compact one byte by byte.
  for (std::size_t index = 0; index < std::min(a.length(), b.length()); ++index) {
    if (a[index] != b[index]) return a[index] - b[index];
  }
  return 0;
}

int compareWords(WordView a, WordView b) {
  const int order = compareBeginnings(a, b);
  // With equal beginnings the shorter word comes first: lengths 4 and 6 give -2.
  return order != 0 ? order : static_cast<int>(a.length()) - static_cast<int>(b.length());
}

void HeldWord::assign(WordView word) {
  storeBytes(bytes_, 0, word.bytes);
  size_ = word.bytes.size();
  isCompact_ = word.isCompact;
}

void HeldWord::assignCompacted(ByteView word) {
  WordForm form = WordForm::Undecided;
  size_ = word.size();
  g_compact_word(bytes_, word, size_, form);
  isCompact_ = form == WordForm::Compact;
}

}  // namespace orn
