// The items that every request and reply is made of.
//
//   length       2 bytes, big-endian as all that follows; it counts these five header bytes
//   code point   2 bytes
//   type         1 byte
//   body
#pragma once

#include <string>
#include <string_view>

#include "platform/os/bytes.h"
#include "platform/services/item_codes.h"

namespace orn {

class KOVBuffer;

enum class ItemType : std::uint8_t { Data = 0xC1, GroupEnd = 0xC5, GroupStart = 0xE2 };

struct KOVDsItemHdr {
  static constexpr std::uint16_t kSize = 5;
  static constexpr std::size_t kMaxBody = 0xFFFF - kSize;

  std::uint16_t length = kSize;
  Item codePoint{};
  ItemType type = ItemType::Data;

  // From its five bytes; a length below 5 is 116.
  static KOVDsItemHdr decode(ByteView bytes);

  std::size_t bodyLength() const { return length - kSize; }
  bool is(Item item, ItemType itemType) const { return codePoint == item && type == itemType; }
};

// An item whose body is a run of bytes.
class KOVDsCharItem : public KOVDsItemHdr {
 public:
  // Copies the bytes, or with `borrow` only points at them. Too many for an item are 1049.
  KOVDsCharItem(Item item, ItemType itemType, std::string_view body, bool borrow = false);
  // Reads the next item whole, whatever it is.
  explicit KOVDsCharItem(KOVBuffer& in);

  std::string_view view() const { return borrowed_.data() ? borrowed_ : std::string_view(owned_); }

 private:
  std::string owned_;
  std::string_view borrowed_;
};

// An item whose body is one number.
template <typename Number>
struct KOVDsNumberItem : KOVDsItemHdr {
  KOVDsNumberItem(Item item, ItemType itemType, Number number)
      : KOVDsItemHdr{kSize + sizeof(Number), item, itemType}, value(number) {}
  // Reads the next item, whatever its code point; a body of another length is 116.
  explicit KOVDsNumberItem(KOVBuffer& in);

  Number value = 0;
};

using KOVDsUShortItem = KOVDsNumberItem<std::uint16_t>;
using KOVDsULongItem = KOVDsNumberItem<std::uint32_t>;

}  // namespace orn
