// The records of the two id maps.
//
//   key       DEX: 1, the key text (128 bytes), a sequence number among equal key texts
//             DIX: 1 (4 bytes), the highest number in the record (4)
//   header    length, stamp, padding, the number of entries (4 bytes)
//   entries   upward; their document numbers (4 bytes each) downward from the end
//
//   entry     ids of any length                                  ids of a fixed length
//   DEX       size (2), bytes shared with the id before, rest    id
//   DIX       length of this and the id (2), id, attribute (4)   id, attribute (4)
#pragma once

#include "code/eheaders/dex_record.h"
#include "engine/datasets/data_set.h"

namespace orn {

namespace map {
inline constexpr std::uint8_t kMapRecord = 1;  // the control record has 0
inline constexpr std::size_t kLengthSize = 2;
inline constexpr std::size_t kDexPrefixSize = 3;
inline constexpr std::size_t kAttributeSize = 4;
inline constexpr std::size_t kKeyText = 1;
inline constexpr std::size_t kKeyTextLength = 128;
inline constexpr std::size_t kSequence = kKeyText + kKeyTextLength;
}  // namespace map

// Where the entries and the numbers of a record begin.
constexpr MapPositions g_exin_recptr(DataSetKind kind) {
  const std::size_t stamp = stampOffsetOf(kind);
  const std::size_t count = stamp + sizeof(IndexStamp) + (4 - stamp % 4);
  return {count + sizeof(std::uint32_t), kMapRecordLength - 8};
}
static_assert(g_exin_recptr(DataSetKind::Dex).firstEntry == 148);
static_assert(g_exin_recptr(DataSetKind::Dix).firstEntry == 24);

constexpr std::size_t countOffsetOf(DataSetKind kind) {
  return g_exin_recptr(kind).firstEntry - sizeof(std::uint32_t);
}

// The records of the maps give their length as one less than those of the other kinds do.
inline void writeMapHeader(const DataSet& dataSet, ByteSpan record) {
  dataSet.writeHeader(record);
  storeLE<std::uint16_t>(record, lengthOffsetOf(dataSet.kind()),
                         kMapRecordLength - stampOffsetOf(dataSet.kind()) - 1);
}

// A record that has been read. Its count is checked once, here.
class MapRecordView {
 public:
  MapRecordView() = default;
  MapRecordView(ByteView record, DataSetKind kind)
      : record_(record),
        positions_(g_exin_recptr(kind)),
        count_(loadLE<std::uint32_t>(record, countOffsetOf(kind))) {
    checkBounds(positions_.space(), 0, count_ * MapPositions::kSlotSize);
  }

  std::size_t count() const { return count_; }
  ByteView entries() const {
    return slice(record_, positions_.firstEntry,
                 positions_.space() - count_ * MapPositions::kSlotSize);
  }
  std::uint32_t number(std::size_t index) const {
    return loadLE<std::uint32_t>(record_, positions_.slot(index));
  }

 private:
  ByteView record_;
  MapPositions positions_{};
  std::size_t count_ = 0;
};

// The lowest key that a record with this id, or this number, as its last can have.
using DexKey = std::array<std::uint8_t, traitsOf(DataSetKind::Dex).keyLength>;
using DixKey = std::array<std::uint8_t, traitsOf(DataSetKind::Dix).keyLength>;
DexKey dexKeyFor(std::string_view id, char separator);
DixKey dixKeyFor(std::uint32_t number);

inline int compareKeyTexts(ByteView a, ByteView b) {
  return std::memcmp(&a[map::kKeyText], &b[map::kKeyText], map::kKeyTextLength);
}

// The length of every id, or nothing when it varies.
inline std::optional<std::size_t> fixedIdSize(std::int16_t fixedIdLength) {
  if (fixedIdLength == kVariableIdLength) return std::nullopt;
  return std::max<int>(fixedIdLength, map::kLengthSize) - map::kLengthSize;
}

// The index of the first of `begin` to `end` that is not `below`, which holds for a prefix of them.
template <typename Below>
std::size_t firstNotBelow(std::size_t begin, std::size_t end, Below below) {
  while (begin < end) {
    const std::size_t middle = begin + (end - begin) / 2;
    if (below(middle)) {
      begin = middle + 1;
    } else {
      end = middle;
    }
  }
  return begin;
}

// The readers of the generations that a name stands for: one of them, or with "X" up to both.
template <typename Reader>
struct MapGenerations {
  MapGenerations(SystemCtlBlk& ctl, DataSetName name) {
    const auto reader = [&](char generation) {
      return &openAs<Reader, DataSetMode::Read>(ctl, {generation, name.kind()}, Names::Logical,
                                                "DS002");
    };
    if (name.generation() != 'X') {
      main = reader(name.generation());
      return;
    }
    main = reader('P');
    if (ctl.accessRecord->updateGeneration != kNoGenerationChar) newer = reader('U');
  }

  void requireUsable() const {
    main->requireUsable();
    if (newer != nullptr) newer->requireUsable();
  }

  Reader* main = nullptr;   // the one that is browsed
  Reader* newer = nullptr;  // asked first in a lookup
};

}  // namespace orn
