// dsapcan: appends a record to a CAN.
#include "engine/datasets/record_tables.h"

namespace orn {

std::uint16_t dsapcan(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                      const DataArea& record) {
  auto& store = openAs<RecordStore, DataSetMode::Write>(ctl, name, Names::Physical, "DS004");
  if (record.content().size() < kCanDataLength) store.abend("DS006");
  return store.serve(rc, "DS25A", [&] {
    store.requireUsable();
    store.put(record.content().first(kCanDataLength));
  });
}

}  // namespace orn
