// dsagfix: reads an entry of a FIX.
#include "engine/datasets/record_tables.h"

namespace orn {

std::uint16_t dsagfix(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, DataArea& entry,
                      std::uint16_t dimension, FixPair pair) {
  auto& table = openAs<EntryTable, DataSetMode::Read, DataSetMode::Update>(ctl, name,
                                                                           Names::Logical, "DS003");
  table.checkPair(pair, dimension);
  return table.serve(rc, "DS21A", [&] {
    table.requireUsable();
    const std::size_t length = table.entryLength("DS21A");
    if (entry.capacity() < length) table.abend("DS006");
    entry.assign(table.entry(pair, dimension, length, "DS21A"));
  });
}

}  // namespace orn
