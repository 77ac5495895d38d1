// The index catalog: clearing up after processes that died.
#include <vector>

#include "code/headers/admin/index_catalog.h"

namespace orn {

// Asking the system about a process is slow, so this waits until its rows are in someone's way.
void KOVIndexCatalog::giveBackRowsOfDeadProcesses() {
  for (const auto& cursor : tables_.pidTable.liveSlots()) {
    const KOVShPidEntry& row = tables_.pidTable.elementAt(cursor);
    if (!row.isOfThisProcess() && !row.get_process().isAlive()) giveBack(cursor);
  }
}

// A holder of the master mutex died, and there is no telling in which step. The pid rows and the
// master file are right whatever the step, and everything else follows from them.
void KOVIndexCatalog::repairTables() {
  tables_.pidTable.recount();
  recountUses();
  giveBackRowsOfDeadProcesses();
  rebuildFileIndex();
  reconcileCache();
  tables_.masterBase.markRepaired();
}

void KOVIndexCatalog::recountUses() {
  for (const auto& slot : tables_.masterCache.liveSlots()) {
    std::uint16_t uses = slot.slot() == 0 ? 1 : 0;  // the instance uses its own entry
    for (const auto& cursor : tables_.pidTable.liveSlots()) {
      const KOVShPidEntry& row = tables_.pidTable.elementAt(cursor);
      if (row.countsAsUse() && row.get_position() == slot.slot() + 1) ++uses;
    }
    tables_.masterCache.elementAt(slot).set_accessCounter(uses);
  }
}

void KOVIndexCatalog::rebuildFileIndex() {
  std::vector<KOVShMtFileIndexEntry> records;
  masterFile_.forEachEntry([&](const KOVShMtEntry& entry, std::int32_t offset) {
    if (masterFile_.isValid()) records.emplace_back(entry.get_indexID(), offset, true);
  });
  for (const auto& cursor : tables_.fileIndex.liveSlots()) tables_.fileIndex.removeAt(cursor);
  for (const KOVShMtFileIndexEntry& record : records) tables_.fileIndex.add(record);
}

// An idle entry may be half made, half copied or half deleted, and is simply loaded again when it
// is wanted. One that is in use has to keep its slot.
void KOVIndexCatalog::reconcileCache() {
  MasterFileIndex::Cursor record(tables_.fileIndex);
  for (const auto& slot : tables_.masterCache.liveSlots()) {
    KOVShMtEntry& entry = tables_.masterCache.elementAt(slot);
    if (entry.get_accessCounter() == 0) {
      tables_.masterCache.removeAt(slot);
    } else if (slot.slot() != 0 && !locateInFileIndex(entry.get_indexID(), record)) {
      entry.set_indexStatus(KOVNOT_USED);
    }
  }
}

}  // namespace orn
