// dsaopen: opens one data set.
#include "engine/datasets/dex_reader.h"
#include "engine/datasets/dictionary_reader.h"
#include "engine/datasets/dictionary_writer.h"
#include "engine/datasets/dix_reader.h"
#include "engine/datasets/map_writers.h"
#include "engine/datasets/occurrence_lists.h"
#include "engine/datasets/record_tables.h"
#include "engine/datasets/span_lists.h"

namespace orn {
namespace {

// Opens a data set in two steps: the index handler opens or creates the table behind it, and once
// that returns 0 an object is built to serve it. Kind and mode together choose the class of the
// object. The request is then moved into the object, and dsaopen keeps the object in a slot of the
// access record, which owns it until dsaclose takes it out.
template <typename Reader, typename Writer>
std::unique_ptr<DataSet> makeByMode(const DataSet::Opening& opening) {
  if (opening.mode == DataSetMode::Read) return std::make_unique<Reader>(opening);
  if (opening.mode == DataSetMode::Write) return std::make_unique<Writer>(opening);
  return std::make_unique<DataSet>(opening);  // nothing but the control record can be updated
}

std::unique_ptr<DataSet> makeDataSet(const DataSet::Opening& opening) {
  switch (opening.kind) {
    case DataSetKind::Dix:
      return makeByMode<DixReader, DixWriter>(opening);
    case DataSetKind::Dex:
      return makeByMode<DexReader, DexWriter>(opening);
    case DataSetKind::Dox:
      return makeByMode<SpanReader, SpanWriter>(opening);
    case DataSetKind::Cox:
      return makeByMode<OccurrenceReader, OccurrenceWriter>(opening);
    case DataSetKind::Fix:
      return std::make_unique<EntryTable>(opening);
    case DataSetKind::Can:
      return std::make_unique<RecordStore>(opening);
    // A kind without a case of its own is served as a dictionary, so a new kind that isn't one
    // needs a case above.
    default:
      return makeByMode<DictionaryReader, DictionaryWriter>(opening);
  }
}

// Create is accepted for each kind, but Write and Update end in DS001 for a dictionary, which gets
// its writer by way of Create.
RequestType openRequestFor(SystemCtlBlk& ctl, DataSetKind kind, DataSetMode mode) {
  if (mode == DataSetMode::Read) return RequestType::OpenRead;
  if (mode == DataSetMode::Create) return RequestType::Create;
  if (mode == DataSetMode::Write && !isDictionary(kind)) return RequestType::OpenWrite;
  if (mode == DataSetMode::Update && !isDictionary(kind)) return RequestType::OpenUpdate;
  g_abend_func(ctl, "DS001");
}

// Null, with the cause in the trace, when it can't be opened.
std::unique_ptr<DataSet> open(const DataSet::Opening& opening, RequestType type) {
  const auto report = [&](std::string_view id) {
    g_ctrace(opening.ctl, id, eyeCatcherOf(opening.name), TraceLevel::Error);
  };
  KOVDSARQ request{.REQTYPE = type,
                   .REQTAB = opening.name,
                   .keyLength = traitsOf(opening.kind).keyLength,
                   .recordLength = traitsOf(opening.kind).recordLength};
  g_index_handler(opening.ctl, request, request.returnCode);
  if (request.returnCode != 0) {
    report("DS01A");
    return nullptr;
  }

  std::unique_ptr<DataSet> dataSet;
  try {
    dataSet = makeDataSet(opening);
  } catch (const std::bad_alloc&) {
    report("DS01C");
    // The table is already open here, so it is closed again; there is no object that could do it
    // later.
    request.REQTYPE = RequestType::Close;
    g_index_handler(opening.ctl, request, request.returnCode);
    if (request.returnCode != 0) report("DS01B");
    return nullptr;
  }
  dataSet->attach(std::move(request));
  return dataSet;
}

}  // namespace

std::uint16_t dsaopen(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, DataSetMode mode) {
  const DataSetKind kind = checkedKindOf(ctl, name);
  const RequestType type = openRequestFor(ctl, kind, mode);
  const DataSetName physical(generationOf(ctl, name, Names::Logical), name.kind());
  // A reference, so that the assignment below fills the slot itself. A second open of the same
  // generation and kind ends in DS010 and leaves the object in use alone.
  std::unique_ptr<DataSet>& slot = ctl.accessRecord->slots[slotOf(physical.generation(), kind)];
  if (slot != nullptr) g_abend_func(ctl, "DS010", physical.view());

  // Create concerns the handler alone. The object is told Write, or makeByMode would fall through
  // to the plain DataSet. After a failure the slot stays null.
  slot = open({ctl, physical, kind, mode == DataSetMode::Create ? DataSetMode::Write : mode}, type);
  rc = slot != nullptr ? kRcDone : kRcFailed;
  return rc;
}

}  // namespace orn
