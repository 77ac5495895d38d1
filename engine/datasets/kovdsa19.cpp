// dsagctl: reads fields of a control record.
#include "engine/datasets/control_layout.h"
#include "engine/datasets/dictionary_reader.h"

namespace orn {
namespace {

void readControlRecord(DataSet& dataSet, ByteSpan record) {
  if (!traitsOf(dataSet.kind()).hasKeyFile) {
    return dataSet.readByNumber(relative::kControlRecord, record, "DS19B");
  }
  constexpr std::array<std::uint8_t, kKeyBufferLength> kZeroKey{};
  if (!dataSet.readByKey(kZeroKey, record, "DS19B")) dataSet.fail("DS19B");
}

void copyFields(DataSetKind kind, ByteView record, std::initializer_list<ControlTarget> targets) {
  for (const ControlTarget& target : targets) {
    const std::optional<std::size_t> offset = controlFieldOffset(kind, target.tag);
    if (offset) storeBytes(target.bytes, 0, slice(record, *offset, target.bytes.size()));
  }
}

}  // namespace

std::uint16_t dsagctl(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                      std::initializer_list<ControlTarget> targets) {
  const DataSetKind kind = checkedKindOf(ctl, name);
  if (isDictionary(kind)) {
    DictCtl& dictionary = openDictionary(ctl, name, kind, DictOperation::ReadControl);
    return dictionary.serve(rc, "DS19B", [&] {
      if (dictionary.mode() != DataSetMode::Read) dictionary.fail("DS19B");  // it is still empty
      copyFields(kind, static_cast<DictionaryReader&>(dictionary).readControl(), targets);
    });
  }

  DataSet* dataSet = findDataSet(ctl, name, kind, Names::Logical);
  if (dataSet == nullptr || dataSet->mode() == DataSetMode::Write) {
    g_abend_func(ctl, "DS003", name.view());
  }
  return dataSet->serve(rc, "DS19B", [&] {
    dataSet->requireUsable();
    const RawBytes buffer(dataSet->recordLength());
    const ByteSpan record = buffer.span();
    readControlRecord(*dataSet, record);
    dataSet->sawControlRecord(record);
    if (!hasIdentityOf(*dataSet, record)) dataSet->fail("DS19A");
    copyFields(kind, record, targets);
  });
}

}  // namespace orn
