// dsapctl: writes the control record of a new data set.
#include "engine/datasets/control_layout.h"
#include "engine/datasets/dictionary_writer.h"
#include "engine/datasets/map_record.h"

namespace orn {
namespace {

// Writes the control record, which has to come before the other records of a new data set. A
// dictionary leaves the work to its own writer; for the other kinds the record is built here,
// header first, then identity and single fields, and appended. The data set is shown the finished
// record last, after the append.
Bytes newControlRecord(const DataSet& dataSet, std::initializer_list<ControlValue> values) {
  Bytes record(dataSet.recordLength());
  const auto put = [&](const ControlValue& value) {
    // The layout depends on the kind: a value whose field the kind doesn't have is dropped without
    // an error.
    const std::optional<std::size_t> offset = controlFieldOffset(dataSet.kind(), value.tag);
    if (offset) storeBytes(record, *offset, value.bytes);
  };

  // Alone among the records of the id maps, this one of the DIX has the plain length.
  if (dataSet.kind() == DataSetKind::Dex) {
    writeMapHeader(dataSet, record);
  } else {
    dataSet.writeHeader(record, relative::kControlRecord);
  }
  writeIdentity(dataSet, record);
  put({control::kKeySeparator, dataSet.ctl().keySeparator});
  // The entry length is the one value taken from the caller; other tags are passed over.
  for (const ControlValue& value : values) {
    if (value.tag == control::kEntryLength.number) put(value);
  }
  return record;
}

}  // namespace

std::uint16_t dsapctl(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                      std::initializer_list<ControlValue> values) {
  const DataSetKind kind = checkedKindOf(ctl, name);
  if (isDictionary(kind)) {
    auto& writer = dictionaryWriter(ctl, name, kind, DictOperation::WriteControl);
    return writer.serve(rc, "DS02A", [&] { writer.putControl(); });
  }

  DataSet* dataSet = findDataSet(ctl, name, kind, Names::Physical);
  if (dataSet == nullptr) g_abend_func(ctl, "DS004", name.view());
  return dataSet->serve(rc, "DS02A", [&] {
    dataSet->requireUsable();
    if (dataSet->mode() != DataSetMode::Write) dataSet->abend("DS004");
    // A pending record counts as well, since it would come before the control record.
    if (dataSet->recordCount() != 0 || dataSet->hasPendingRecord()) dataSet->abend("DS011");

    const Bytes record = newControlRecord(*dataSet, values);
    dataSet->append(record, "DS02A");
    dataSet->sawControlRecord(record);
  });
}

}  // namespace orn
