// The ids in one record of a DEX data file, for the map's reader and for those who scan the file.
#pragma once

#include <array>

#include "code/eheaders/access_record.h"
#include "code/eheaders/id_map_buffer.h"

namespace orn {

inline constexpr std::size_t kMapRecordLength = 61440;  // the first record is the control record

// Walks the entries of a record that stays where it is. A damaged one throws `BoundsError`.
//
//   for (DexRecordCursor entry(record); !entry.atEnd(); entry.advance()) use(entry.id());
class DexRecordCursor {
 public:
  DexRecordCursor() = default;  // at the end
  explicit DexRecordCursor(ByteView record, std::int16_t fixedIdLength = kVariableIdLength);

  bool atEnd() const { return index_ >= count_; }
  std::string_view id() const { return {id_.data(), idLength_}; }  // until the cursor moves
  std::uint32_t number() const;

  void advance();
  // Goes forward to the first entry that is not below `id`.
  void advanceTo(std::string_view id, char separator);

 private:
  void load();
  std::string_view fixedId(std::size_t index) const;

  ByteView record_;
  ByteView entries_;
  std::int16_t fixedIdLength_ = kVariableIdLength;
  std::size_t count_ = 0;
  std::size_t index_ = 0;
  std::size_t nextEntry_ = 0;
  std::array<char, kMaxIdLength> id_{};
  std::size_t idLength_ = 0;
};

}  // namespace orn
