// The records of the dictionaries, and words as they stand in them.
//
//    0  key: 1, the key text of the last word (16 bytes), a sequence number among equal key texts
//   18  length (2 bytes), stamp
//   28  offset of the first word that begins in the record, or 0
//   32  groups, each a count (2 bytes) and its items; then the end marker
//
// A group's type is given by its place, for every word has these three in turn:
//
//   W   the count is the word's length; one item: form, value (4 bytes), word
//   S   items of key (2 bytes), first value (4), second value (4)
//   L   in a DIC, language items of 2 bytes; or
//   I   in a DIL, inflections: size of the item (2 bytes), form, word
//
// The end marker is a count of 0 and the type (2 bytes) of the group that opens the next record,
// which may go on with the items of the last one. The last record has a blank there.
#pragma once

#include <array>

#include "code/eheaders/words.h"

namespace orn {

namespace dictionary {
inline constexpr std::uint8_t kWordRecord = 1;  // the control record has 0
inline constexpr std::size_t kKeyText = 1;
inline constexpr std::size_t kKeyTextLength = 16;
inline constexpr std::size_t kSequence = kKeyText + kKeyTextLength;
inline constexpr std::size_t kFirstWord = 28;
inline constexpr std::size_t kStream = 32;
inline constexpr std::size_t kCountSize = 2;
inline constexpr std::size_t kEndMarkerSize = 4;
inline constexpr std::size_t kWordPrefixSize = 5;
inline constexpr std::size_t kSecondarySize = 10;
inline constexpr std::size_t kLanguageSize = 2;
inline constexpr std::size_t kInflectionPrefixSize = 3;

enum class Group : std::uint16_t {
  Word = 'W',
  Secondary = 'S',
  Language = 'L',
  Inflection = 'I',
  None = ' ',
};

using Key = std::array<std::uint8_t, kSequence + 1>;

inline int compareKeyTexts(ByteView a, ByteView b) {
  return std::memcmp(&a[kKeyText], &b[kKeyText], kKeyTextLength);
}
}  // namespace dictionary

// A word in either of its forms.
struct WordView {
  ByteView bytes;
  bool isCompact = false;

  WordForm form() const { return isCompact ? WordForm::Compact : WordForm::TwoByte; }
  // The length and the bytes of its two-byte form.
  std::size_t length() const { return isCompact ? 2 * bytes.size() : bytes.size(); }
  std::uint8_t operator[](std::size_t index) const {
    if (!isCompact) return bytes[index];
    return index % 2 == 0 ? 0 : bytes[index / 2];
  }

  // The lowest key of a record that has this word as its last.
  dictionary::Key key() const;
  // Returns the length, and the form of what it wrote.
  std::pair<std::uint16_t, WordForm> expandInto(ByteSpan target) const;
};

// Both compare the two-byte forms; the first of them only as far as the shorter word goes.
int compareBeginnings(WordView a, WordView b);
int compareWords(WordView a, WordView b);

// A word with bytes of its own.
class HeldWord {
 public:
  static constexpr std::size_t kCapacity = kMaxWordLength + 1;

  WordView view() const { return {ByteView(bytes_).first(size_), isCompact_}; }
  void assign(WordView word);
  // Takes a word in two-byte form, and makes it compact if it can be.
  void assignCompacted(ByteView word);

 private:
  std::array<std::uint8_t, kCapacity> bytes_;
  std::uint16_t size_ = 0;
  bool isCompact_ = false;
};

}  // namespace orn
