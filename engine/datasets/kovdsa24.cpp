// dsagcan: reads a record of a CAN.
#include "engine/datasets/record_tables.h"

namespace orn {

std::uint16_t dsagcan(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, std::uint32_t number,
                      DataArea& record) {
  auto& store = openAs<RecordStore, DataSetMode::Read>(ctl, name, Names::Logical, "DS002");
  if (record.capacity() < store.recordLength()) store.abend("DS006");
  return store.serve(rc, "DS24A", [&] {
    store.requireUsable();
    record.assign(store.get(number));
  });
}

}  // namespace orn
