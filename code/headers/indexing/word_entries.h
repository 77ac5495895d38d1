// Word entries: how an index module gives each word of a document its place.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/os/bytes.h"
#include "platform/services/code_page.h"

namespace orn {

using KOVEnumCCSID = Ccsid;

// One word as the linguistic services deliver it. They choose what the three numbers stand for,
// such as paragraph, sentence within the paragraph, and word within the sentence.
struct NLA_Item {
  std::string_view text;
  std::uint16_t group = 0;  // a change moves the counter on
  std::uint16_t outer = 0;  // becomes the level; what exceeds 255 carries into the counter
  std::uint16_t inner = 0;  // the low byte is kept; the high byte carries into the level
};

// The packed record of one word.
//
//    0  length of the text in bytes      10  low byte of the item's inner value
//    7  counter, 16 bits                 14  form of the text
//    9  level                            15  the text
//
// Bytes 1 to 6 and 11 to 13 are the module's, and are never touched here.
class KOVWordEntry {
 public:
  static constexpr std::size_t kTextRoom = 254;
  static constexpr std::uint8_t kWideForm = 0;     // UTF-16, high byte first
  static constexpr std::uint8_t kCompactForm = 1;  // only the low bytes; the high ones are zero

  std::uint16_t counter() const { return loadLE<std::uint16_t>(bytes_, kCounter); }
  std::uint8_t level() const { return bytes_[kLevel]; }
  std::uint8_t inner() const { return bytes_[kInner]; }
  std::uint8_t form() const { return bytes_[kForm]; }
  ByteView text() const { return slice(ByteView(bytes_), kText, bytes_[kLength]); }

  ByteSpan bytes() { return bytes_; }

 private:
  friend class KOVDuaWork;

  static constexpr std::size_t kLength = 0;
  static constexpr std::size_t kCounter = 7;
  static constexpr std::size_t kLevel = 9;
  static constexpr std::size_t kInner = 10;
  static constexpr std::size_t kForm = 14;
  static constexpr std::size_t kText = 15;

  std::array<std::uint8_t, kText + kTextRoom> bytes_{};
};

// Numbers the words of one document. A fresh object stands at the start of a document.
//
// An item whose values fit a byte opens a new counter value when its group differs from the last
// one (which starts as 0), at level 1; within a group the level rises with the outer value and
// never falls. Larger values carry: see `checkLimits`.
class KOVDuaWork {
 public:
  // Writes the word's place and its text, cut to 127 UTF-16 code units, into `entry`. An empty
  // text costs nothing. Raises 823 when the counter would pass 0xFFFF: the caller cancels that
  // document and the run goes on.
  void fillInData(KOVWordEntry& entry, const NLA_Item* item, KOVEnumCCSID ccsid) {
    const std::uint16_t top = item->inner >> 8;
    const std::uint32_t value = item->outer + top;
    if (top > 0 || value > 0xFF) [[unlikely]] {
      checkLimits(top, value, value >> 8);
    } else if (item->group != group_) [[unlikely]] {
      startGroup(item->group);
    } else {
      level_ = std::max<std::uint16_t>(level_, value);
    }

    storeLE<std::uint16_t>(entry.bytes_, KOVWordEntry::kCounter, counter_);
    entry.bytes_[KOVWordEntry::kLevel] = static_cast<std::uint8_t>(level_);
    entry.bytes_[KOVWordEntry::kInner] = static_cast<std::uint8_t>(item->inner);
    entry.bytes_[KOVWordEntry::kLength] = 0;
    entry.bytes_[KOVWordEntry::kForm] = KOVWordEntry::kWideForm;
    if (!item->text.empty()) storeText(entry, item->text, ccsid);
  }

  // The carry step. A `carry` above every earlier one of the document moves the counter on by the
  // difference; then, or when `top` rises, the level becomes the low byte of `value`. Otherwise
  // the level only rises. The group plays no part. Raises 823 when the counter lacks the room.
  void checkLimits(std::uint16_t top, std::uint32_t value, std::uint32_t carry);

 private:
  void startGroup(std::uint16_t group);
  static void storeText(KOVWordEntry& entry, std::string_view text, KOVEnumCCSID ccsid);

  std::uint16_t counter_ = 0;
  std::uint16_t carry_ = 0;
  std::uint16_t group_ = 0;
  std::uint16_t level_ = 0;
  std::uint16_t top_ = 0;
};

}  // namespace orn
