// Where the entries of DIX records lie in the file. A result list asks for a few numbers in each of
// many records, and with this it need not read and walk 60 KB for every one of them.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "engine/datasets/map_record.h"

namespace orn {

// The offset behind `count` entries with ids of any length.
inline std::size_t skipDixEntries(ByteView entries, std::size_t offset, std::size_t count) {
  for (; count > 0; --count) offset += loadLE<std::uint16_t>(entries, offset) + map::kAttributeSize;
  return offset;
}

// Takes about a quarter of a byte for each document of the records it is given.
class DixStretches {
 public:
  // Entries that follow each other, with consecutive numbers.
  struct Stretch {
    std::uint32_t firstNumber;
    std::uint32_t position;
    std::uint16_t count;
    std::uint16_t size;
  };

  // `position` is that of the record, which has entries, with ids of any length.
  void addRecord(const MapRecordView& record, std::uint32_t position);
  std::optional<Stretch> find(std::uint32_t number) const;

 private:
  std::map<std::uint32_t, std::vector<Stretch>> records_;  // by their highest number
};

}  // namespace orn
