// The dictionaries: words in ascending order, each with a value, secondary items, and language
// items (DIC) or inflections (DIL).
//
// A dictionary is written in one go: `dsapctl`, then for each word the word, at least one
// secondary item and at least one language item or inflection. For reading, `dsagctl` may come
// once, right after the open. Any other order of calls is an abnormal end, and so is every call
// but the close after a failure of the file.
#pragma once

#include "code/eheaders/caller_area.h"
#include "code/eheaders/data_sets.h"
#include "code/eheaders/words.h"

namespace orn {

struct DictSecondaryItem {
  std::uint16_t key = 0;  // from 1, ascending within a word
  std::uint32_t first = 0;
  std::uint32_t second = 0;

  bool operator==(const DictSecondaryItem&) const = default;
};

// The word area.
//
//    32  word length (2 bytes)    288  form     296  number of secondary items (4)
//    34  word (254)               292  value    300  items: key (2), 2 unused, first, second
class DictWordArea : public CallerArea {
  static constexpr std::size_t kLength = 32;
  static constexpr std::size_t kWord = 34;
  static constexpr std::size_t kForm = 288;
  static constexpr std::size_t kValue = 292;
  static constexpr std::size_t kItemCount = 296;
  static constexpr std::size_t kItems = 300;
  static constexpr std::size_t kItemSize = 12;

 public:
  static constexpr std::size_t sizeFor(std::size_t secondaryItems) {
    return kItems + secondaryItems * kItemSize;
  }
  static constexpr std::size_t kUsualSize = kItems + 16 * kItemSize;

  explicit DictWordArea(ByteSpan bytes) : CallerArea(bytes, "*DICT. WORD AREA") {}

  // At most `kMaxWordLength` bytes. It leaves the area without secondary items.
  void setWord(ByteView word, std::uint32_t value, WordForm form = WordForm::TwoByte);
  ByteView word() const { return slice(bytes(), kWord, loadLE<std::uint16_t>(bytes(), kLength)); }
  WordForm form() const { return WordForm{loadLE<std::uint8_t>(bytes(), kForm)}; }
  std::uint32_t value() const { return loadLE<std::uint32_t>(bytes(), kValue); }

  std::size_t secondaryCapacity() const { return (std::max(size(), kItems) - kItems) / kItemSize; }
  std::size_t secondaryCount() const { return loadLE<std::uint32_t>(bytes(), kItemCount); }
  DictSecondaryItem secondary(std::size_t index) const;
  void addSecondary(const DictSecondaryItem& item);

 private:
  void setSecondaryCount(std::size_t count);
};

enum class WordMode : char {
  Equal = 'E',
  NotLower = 'G',
  Next = 'N',  // needs a current word; right after `dsagctl` it gives the first
  // DIC only: the same, but the word is given in the form in which it is stored.
  NextStored = 'C',
  NotLowerStored = 'F',
};

struct WordRequest {
  WordMode mode = WordMode::Equal;
  ByteView word;             // for Equal and NotLower: 1 to 255 bytes in two-byte form
  bool secondaries = false;  // whether to place secondary items
  bool same = false;         // stay on the current word, to get its further secondary items
};

// A word that is empty, too long or lower than the one before fails this one call, as does a
// secondary key that doesn't ascend.
std::uint16_t dsapword(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                       const DictWordArea& word);
std::uint16_t dsapsecr(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                       const DictSecondaryItem& item);
// Returns how many were appended: fewer than given after a failure.
int dsaplang(SystemCtlBlk& ctl, DataSetName name, std::span<const std::uint16_t> items);

// Finds a word and makes it the current one. `kRcPartial` with `ended`: there is no such word, and
// no current word any more. `kRcPartial` without: it has more secondary items than fit.
std::uint16_t dsagword(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, bool& ended,
                       const WordRequest& request, DictWordArea& found);
// Places the next language items of the current word. Returns how many, or -1 after a failure.
int dsaglang(SystemCtlBlk& ctl, DataSetName name, std::span<std::uint16_t> items);

// The same for DIL. Its words, and the inflections, are given in two-byte form.
std::uint16_t dilpword(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                       const DictWordArea& word);
std::uint16_t dilpsecr(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                       const DictSecondaryItem& item);
// Returns 1 when the inflection was appended, else 0.
int dilpinfl(SystemCtlBlk& ctl, DataSetName name, ByteView inflection);

std::uint16_t dilgword(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, bool& ended,
                       const WordRequest& request, DictWordArea& found);
// Places the next inflection of the current word and returns 1; 0 without one, -1 after a failure.
int dilginfl(SystemCtlBlk& ctl, DataSetName name, std::uint16_t& length,
             std::span<std::uint8_t, kMaxWordLength> inflection);

}  // namespace orn
