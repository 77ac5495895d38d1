// Turns the ids of deleted and replaced documents into their numbers.
#include "code/eheaders/removal_batch.h"

#include "code/eheaders/collection_files.h"
#include "code/eheaders/system_control_block.h"

namespace orn {
namespace {

// Collects ids in a batch, looks up their numbers through XDEX once the batch takes no more, and
// writes the numbers to the file. The ids that bufferDLOEntry added last stay in the batch, so
// they still need a resolve and then writeDLORecords.
bool add(RemovalBatch& batch, std::string_view id, char separator) {
  const bool descends = !batch.ids.empty() && compareIdKeyParts(batch.lastId, id, separator) > 0;
  if (!batch.ids.add(id)) return false;
  if (descends) batch.order = IdOrder::Any;
  batch.lastId = id;
  return true;
}

}  // namespace

bool RemovalBatch::resolve(SystemCtlBlk& scb) {
  std::uint8_t rc = kRcDone;
  return dsagexin(scb, "XDEX", rc, std::nullopt, ids, order) == kRcDone;
}

std::uint32_t bufferDLOEntry(SystemCtlBlk& scb, std::string_view id, RemovalBatch& batch,
                             KOVFstream& file, Pavseqrb& result) {
  if (add(batch, id, scb.keySeparator)) return 0;
  if (batch.resolve(scb)) {
    if (const std::uint32_t failure = writeDLORecords(batch, file, result)) return failure;
    if (add(batch, id, scb.keySeparator)) return 0;
  }
  result.fail("BII60");
  return kCollectionFailed;
}

std::uint32_t writeDLORecords(RemovalBatch& batch, KOVFstream& file, Pavseqrb& result) {
  for (const IdMapEntry& entry : batch.ids) {
    // An id whose number is 0 after the lookup leaves no record in the file.
    if (entry.number != 0) kRemovedFile.write(file, entry.number);
  }
  if (file.fail()) {
    result.fail("BII44");
    return kStepFailed;
  }
  // The old lastId may stay, because add compares with it only while the batch holds ids.
  batch.ids.clear();
  batch.order = IdOrder::Ascending;
  return 0;
}

}  // namespace orn
