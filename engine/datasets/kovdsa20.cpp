// dsauctl: changes fields of a control record in place.
#include "engine/datasets/control_layout.h"

namespace orn {
namespace {

bool isChangeable(int tag) {
  return tag != control::kIndexName.number && tag != control::kStamp.number &&
         tag != control::kEntryLength.number;
}

}  // namespace

std::uint16_t dsauctl(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                      std::initializer_list<ControlValue> values) {
  const DataSetKind kind = checkedKindOf(ctl, name);
  if (kind != DataSetKind::Dox && kind != DataSetKind::Fix) g_abend_func(ctl, "DS001", name.view());
  DataSet* dataSet = findDataSet(ctl, name, kind, Names::Physical);
  if (dataSet == nullptr || dataSet->mode() != DataSetMode::Update) {
    g_abend_func(ctl, "DS005", name.view());
  }

  return dataSet->serve(rc, "DS20A", [&] {
    dataSet->requireUsable();
    Bytes record(dataSet->recordLength());
    dataSet->readByNumber(relative::kControlRecord, record, "DS20A");
    for (const ControlValue& value : values) {
      const std::optional<std::size_t> offset = controlFieldOffset(kind, value.tag);
      if (offset && isChangeable(value.tag)) storeBytes(record, *offset, value.bytes);
    }
    dataSet->rewrite(record, "DS20A");
  });
}

}  // namespace orn
