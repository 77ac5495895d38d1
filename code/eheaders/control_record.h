// The control record: the first record of every data set, whose fields are chosen by tags.
//
//   dsagctl(ctl, "PDOX", rc, {{control::kStamp, stamp}, {control::kHighestDocument, highest}});
#pragma once

#include <initializer_list>
#include <type_traits>

#include "code/eheaders/access_record.h"
#include "code/eheaders/list_access.h"

namespace orn {

template <typename Field>
struct ControlTag {
  int number;
};

using FixTable = std::array<std::uint8_t, 257>;  // a count byte and 256 bytes of the caller's

namespace control {
// Every kind; for reading only.
inline constexpr ControlTag<PaddedIndexName> kIndexName{10};
inline constexpr ControlTag<IndexStamp> kStamp{11};
// DOX. A list position is 0 until it is updated, so an empty list needs `kNoList` put there.
inline constexpr ControlTag<ListPosition> kDeletedPrimaryList{12};
inline constexpr ControlTag<ListPosition> kVacantList{13};
inline constexpr ControlTag<std::uint32_t> kHighestDocument{14};
inline constexpr ControlTag<ListPosition> kDeletedUpdateList{15};
inline constexpr ControlTag<std::uint16_t> kSectionCount{16};  // also known as the level
inline constexpr ControlTag<std::uint32_t> kDocumentCount{17};
inline constexpr ControlTag<std::uint32_t> kDeletedCount{20};
// FIX
inline constexpr ControlTag<std::uint16_t> kEntryLength{1};  // for `dsapctl` only
inline constexpr ControlTag<FixTable> kFixTable{19};
// DEX; for reading only.
inline constexpr ControlTag<char> kKeySeparator{21};
}  // namespace control

// A tag with the variable that receives its field.
struct ControlTarget {
  template <typename Field>
  ControlTarget(ControlTag<Field> tag, Field& field)
      : tag(tag.number), bytes(reinterpret_cast<std::uint8_t*>(&field), sizeof(Field)) {}

  int tag;
  ByteSpan bytes;
};

// A tag with the value for its field.
struct ControlValue {
  template <typename Field>
  ControlValue(ControlTag<Field> tag, const std::type_identity_t<Field>& value)
      : tag(tag.number), bytes(reinterpret_cast<const std::uint8_t*>(&value), sizeof(Field)) {}

  int tag;
  ByteView bytes;
};

// Writes the control record of a data set just created, before anything else. It takes the index
// name and the stamp from the access record, and the key separator from the control block.
std::uint16_t dsapctl(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                      std::initializer_list<ControlValue> values = {});

// Reads the control record of a data set open for reading or update, and checks that it belongs to
// this index, format version and data set. A tag that the kind lacks leaves its variable alone.
std::uint16_t dsagctl(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                      std::initializer_list<ControlTarget> targets = {});

// Changes fields in the control record of a DOX or FIX open for update.
std::uint16_t dsauctl(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                      std::initializer_list<ControlValue> values);

}  // namespace orn
