// The two data sets whose content means nothing to the engine: FIX, a square table of entries of
// one length, and CAN, a store of whole records.
#pragma once

#include "code/eheaders/caller_area.h"
#include "code/eheaders/data_sets.h"

namespace orn {

inline constexpr std::size_t kCanDataLength = 16370;

// The area of both: one FIX entry, or the data of one CAN record.
class DataArea : public CallerArea {
 public:
  static constexpr std::size_t sizeFor(std::size_t length) { return kHeaderSize + length; }
  static constexpr std::size_t kUsualSize = kHeaderSize + 16384;  // what `dsagcan` asks for

  explicit DataArea(ByteSpan bytes) : CallerArea(bytes, "*DATA SET RECORD") {}

  std::size_t capacity() const { return data().size(); }
  ByteSpan content() const { return slice(data(), 0, get(Field::Used)); }
  // Returns the content for the caller to fill. Bytes that are new to it are not cleared.
  ByteSpan resize(std::size_t length) {
    const ByteSpan resized = slice(data(), 0, length);
    set(Field::Used, length);
    return resized;
  }
  void assign(ByteView value) { storeBytes(resize(value.size()), 0, value); }
};

// An entry of the table. An index equal to the dimension fails the call; a higher one is misuse.
struct FixPair {
  std::uint8_t a = 0;
  std::uint8_t b = 0;
};

// Appends dimension x dimension entries of zeros, whose length was given to `dsapctl`.
std::uint16_t dsapfix(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                      std::uint16_t dimension);

std::uint16_t dsagfix(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, DataArea& entry,
                      std::uint16_t dimension, FixPair pair);

// Takes bytes 0 to 2, and `length` bytes from `offset` + 2 on, from `entry` into the table.
std::uint16_t dsaufix(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, DataArea& entry,
                      FixPair pair, std::uint16_t entryLength, std::uint16_t offset,
                      std::uint16_t length, std::uint16_t dimension);

// Appends `kCanDataLength` bytes as the next record.
std::uint16_t dsapcan(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                      const DataArea& record);

// Reads the record with that number; the first one appended is 1. Asking for one that isn't there
// is a failure of the file.
std::uint16_t dsagcan(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, std::uint32_t number,
                      DataArea& record);

}  // namespace orn
