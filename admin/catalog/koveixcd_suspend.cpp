// The index catalog: suspending, resuming and deleting an index.
#include <atomic>

#include "admin/catalog/catalog_lock.h"
#include "code/headers/admin/process_services.h"
#include "code/headers/indexing/index_file_service.h"
#include "platform/os/clock.h"

namespace orn {
namespace {

constexpr unsigned kGraceSeconds = 5;  // for the users of an index to notice its suspension

void refuseRepeatedSuspension(KOVMtIndexStatus status, KOVMtIndexStatus suspension) {
  if (status == KOVSUSPENDED) raise(Error::AlreadySuspended);
  if (status == suspension) raise(Error::AlreadyReadOnly);
}

}  // namespace

void KOVIndexCatalog::suspendReadOnly(KOVShMtEntry& entry) {
  suspend(entry, KOVQUERIES_YES, SuspensionMark());
}

void KOVIndexCatalog::suspendAll(KOVShMtEntry& entry) {
  suspend(entry, KOVSUSPENDED, SuspensionMark());
}

// The process alone does not tell a clear from a delete, as both may be tasks of one server. Each
// suspension takes a pause of seconds, so the serial does not come round again in a process's life.
// It counts for the process rather than for the catalog: a suspension whose end failed outlasts
// the catalog that made it, and one made later in the process would count from 1 again.
SuspensionMark KOVIndexCatalog::newSuspensionMark() {
  static std::atomic<std::uint32_t> lastSerial = 0;
  return {OsClProcess::current(), ++lastSerial};
}

// Were the suspension of a clear or a delete stored, a kill in the middle would leave the index
// suspended until the operator resumed it, even across a restart of the instance.
void KOVIndexCatalog::suspendUntilDone(KOVShMtEntry& entry, const SuspensionMark& mark) {
  suspend(entry, KOVSUSPENDED, mark);
}

// The operator's suspension is stored; one with a maker lives in the master cache alone.
void KOVIndexCatalog::suspend(KOVShMtEntry& entry, KOVMtIndexStatus suspension,
                              const SuspensionMark& mark) {
  KOVMtIndexStatus before = entry.get_indexStatus();
  refuseRepeatedSuspension(before, suspension);
  {
    const Lock master(*this);
    before = entry.get_indexStatus();
    refuseRepeatedSuspension(before, suspension);
    fileIndexEntryOf(entry, Error::IndexNotCatalogued);
    entry.set_suspension(mark);
    entry.set_indexStatus(suspension);
  }
  osSleepSeconds(kGraceSeconds);

  const Lock master(*this);
  // Meanwhile the index may have been resumed, and suspended by somebody else, or deleted, or the
  // instance may be stopping.
  const KOVMtIndexStatus now = entry.get_indexStatus();
  const ScopeFailure notSuspended([&] {
    if (now != suspension || entry.get_suspension() != mark) return;
    entry.set_indexStatus(before);
    entry.set_suspension({});
  });
  if (now != KOVACTIVE && now != KOVNOT_USED) endUsers(entry.get_indexID(), suspension);
  if (mark.maker == OsClProcess()) {
    // A clear or a delete that came in meanwhile goes back to the stored status when it ends, and
    // that has to be this suspension then, not the clear's.
    const bool overtaken = entry.get_suspension() != mark;
    storeStatus(entry, now == KOVSTOPPING || overtaken ? suspension : now);
  } else {
    fileIndexEntryOf(entry, Error::IndexNotCatalogued);
  }
}

void KOVIndexCatalog::endOwnSuspension(KOVShMtEntry& entry, const SuspensionMark& mark) {
  if (mark == SuspensionMark()) return;
  const Lock master(*this);
  if (entry.get_indexStatus() != KOVSUSPENDED || entry.get_suspension() != mark) return;
  restoreStoredStatus(entry);
}

void KOVIndexCatalog::endSuspensionOfTheDead(KOVShMtEntry& entry) {
  if (entry.get_indexStatus() != KOVSUSPENDED) return;
  const OsClProcess maker = entry.get_suspension().maker;
  if (maker == OsClProcess() || maker == OsClProcess::current() || maker.isAlive()) return;
  restoreStoredStatus(entry);
}

// The index gets back the status that its record kept, and its admin record is read again, for
// the suspender may have changed it, or died half-way through.
void KOVIndexCatalog::restoreStoredStatus(KOVShMtEntry& entry) {
  const MasterFileIndex::Cursor cursor = fileIndexEntryOf(entry, Error::IndexNotCatalogued);
  const KOVShMtEntry record =
      masterFile_.readEntry(tables_.fileIndex.elementAt(cursor).get_offset());
  entry.set_suspension({});
  entry.set_reloadFlag(true);
  entry.set_indexStatus(record.get_indexStatus());
}

void KOVIndexCatalog::endUsers(const KOVIndexID& id, KOVMtIndexStatus suspension) {
  KOVProcessServices::killBackgrounds(id, tables_);
  if (suspension == KOVSUSPENDED) KOVProcessServices::killForegrounds(id, tables_);
  giveBackRowsOfDeadProcesses();
}

void KOVIndexCatalog::resume(KOVShMtEntry& entry) {
  if (entry.get_indexStatus() == KOVACTIVE) return;
  const Lock master(*this);
  if (entry.get_indexStatus() == KOVACTIVE) return;
  storeStatus(entry, KOVACTIVE);
  entry.set_suspension({});
  entry.set_reloadFlag(true);
  entry.set_indexStatus(KOVACTIVE);
}

void KOVIndexCatalog::storeStatus(const KOVShMtEntry& entry, KOVMtIndexStatus status) {
  const MasterFileIndex::Cursor cursor = fileIndexEntryOf(entry, Error::IndexNotCatalogued);
  KOVShMtEntry record = entry;
  record.set_indexStatus(status);
  masterFile_.rewriteEntry(record, tables_.fileIndex.elementAt(cursor).get_offset());
}

MasterFileIndex::Cursor KOVIndexCatalog::fileIndexEntryOf(const KOVShMtEntry& entry,
                                                          Error missing) {
  MasterFileIndex::Cursor cursor(tables_.fileIndex);
  // The name of a deleted index may belong to a new one by now.
  const bool deleted = entry.get_indexStatus() == KOVNOT_USED;
  if (deleted || !locateInFileIndex(entry.get_indexID(), cursor)) raise(missing);
  return cursor;
}

void KOVIndexCatalog::deleteIndex(const KOVIndexID& id, KOVIndexFileService& files) {
  if (id.view() == kMasterIndexName) raise(Error::ReservedIndexName);
  MasterCache::Cursor slot(tables_.masterCache);
  const std::int32_t rc = access(id, slot, KOV_PID_FOREGROUND);
  if (rc != kAccessed) raise(rc == kCacheFull ? Error::DeleteCacheFull : Error::DeleteNotFound);
  const ScopeExit giveUseBack([&] { endUse(slot.slot() + 1, KOV_PID_FOREGROUND); });
  KOVShMtEntry& entry = tables_.masterCache.elementAt(slot);
  const KOVMtIndexStatus before = entry.get_indexStatus();
  const SuspensionMark mark = newSuspensionMark();
  // Until the record is gone, a failure ends the suspension, which nobody else may end while this
  // process lives. The index goes back to its stored status, or to the one that it had when even
  // that cannot be read. Where nobody can tell whether the record is gone, the suspension stays.
  bool mayBeGone = false;
  const ScopeFailure endSuspension([&] {
    if (mayBeGone) return;
    const Lock master(*this);
    if (entry.get_indexStatus() != KOVSUSPENDED || entry.get_suspension() != mark) return;
    entry.set_suspension({});
    entry.set_indexStatus(before);
    restoreStoredStatus(entry);
  });
  suspendUntilDone(entry, mark);

  const Lock master(*this);
  const MasterFileIndex::Cursor cursor = fileIndexEntryOf(entry, Error::IndexNotFound);
  // A resume in the meantime saves neither the index nor those who are writing its files.
  if (entry.get_indexStatus() != KOVSUSPENDED) endUsers(id, KOVSUSPENDED);
  const std::int32_t offset = tables_.fileIndex.elementAt(cursor).get_offset();
  const KOVShMtEntry record = masterFile_.readEntry(offset);
  const auto forget = [&] {
    tables_.fileIndex.removeAt(cursor);
    // The slot goes with the last use, usually ours. Were it given away before that, another thread
    // of this process would carry on with its work in the files of the next index to get it.
    entry.set_indexStatus(KOVNOT_USED);
  };
  try {
    masterFile_.removeEntry(offset);  // from here on the index is gone, whatever becomes of us
  } catch (const KOVException&) {
    // The tables follow the file. The index keeps its files, as the mark may not be on disk.
    mayBeGone = true;
    masterFile_.readEntry(offset);
    mayBeGone = false;
    if (!masterFile_.isValid()) forget();
    throw;
  }
  forget();

  eraseIndexFiles(record.get_dataPath(), record.get_workPath());
  files.deleteFiles();
}

}  // namespace orn
