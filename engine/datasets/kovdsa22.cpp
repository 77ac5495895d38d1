// dsapfix: lays out an empty FIX.
#include "engine/datasets/record_tables.h"

namespace orn {

std::uint16_t dsapfix(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                      std::uint16_t dimension) {
  auto& table = openAs<EntryTable, DataSetMode::Write>(ctl, name, Names::Physical, "DS004");
  return table.serve(rc, "DS22A", [&] {
    table.requireUsable();
    table.format(dimension);
  });
}

}  // namespace orn
