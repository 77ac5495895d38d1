// The DLO batch: ids whose old documents must go, on their way to the work file "orndlo1".
#pragma once

#include <string>

#include "code/eheaders/build_result.h"
#include "code/eheaders/id_maps.h"

namespace orn {

class KOVFstream;

// The ids are looked up a batch at a time, which is cheaper while they ascend.
struct RemovalBatch {
  static constexpr std::size_t kSize = 2000;

  explicit RemovalBatch(ByteSpan storage) : ids(storage) {}

  // Gives each id its number in the current maps, which must be open. False when that fails.
  [[nodiscard]] bool resolve(SystemCtlBlk& scb);

  DexBuffer ids;
  IdOrder order = IdOrder::Ascending;
  std::string lastId;
};

// Adds an id, after resolving and writing the batch if it is full. Returns 0, kCollectionFailed
// with "BII60" and the batch unchanged, or what `writeDLORecords` returns.
std::uint32_t bufferDLOEntry(SystemCtlBlk& scb, std::string_view id, RemovalBatch& batch,
                             KOVFstream& file, Pavseqrb& result);

// Writes a record for each id of a resolved batch that the maps know, and empties the batch.
// Returns 0, or kStepFailed with "BII44".
std::uint32_t writeDLORecords(RemovalBatch& batch, KOVFstream& file, Pavseqrb& result);

}  // namespace orn
