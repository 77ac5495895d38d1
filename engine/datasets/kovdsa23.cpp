// dsaufix: changes an entry of a FIX.
#include "engine/datasets/record_tables.h"

namespace orn {

std::uint16_t dsaufix(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, DataArea& entry,
                      FixPair pair, std::uint16_t entryLength, std::uint16_t offset,
                      std::uint16_t length, std::uint16_t dimension) {
  constexpr std::size_t kAlwaysTaken = 3;
  constexpr std::size_t kRangeBase = 2;

  auto& table = openAs<EntryTable, DataSetMode::Update>(ctl, name, Names::Physical, "DS005");
  table.checkPair(pair, dimension);
  const std::size_t rangeBegin = length == 0 ? 0 : kRangeBase + offset;
  if (entry.content().size() < entryLength || rangeBegin + length > entryLength) {
    table.abend("DS006");
  }

  return table.serve(rc, "DS23B", [&] {
    table.requireUsable();
    const ByteSpan stored = table.entry(pair, dimension, entryLength, "DS23B");
    const ByteView image = entry.resize(entryLength);
    storeBytes(stored, 0, image.first(std::min(kAlwaysTaken, image.size())));
    storeBytes(stored, rangeBegin, image.subspan(rangeBegin, length));
    table.markChanged();
  });
}

}  // namespace orn
