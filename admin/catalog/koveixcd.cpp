// The index catalog: looking an index up, and counting its uses.
#include "admin/catalog/catalog_lock.h"
#include "code/headers/admin/element_handler.h"
#include "code/headers/admin/entry_proxy.h"
#include "code/headers/admin/index_list.h"
#include "code/headers/admin/settings.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

constexpr int kTraceClass = 14;

// Refuses KOVPREPARED, which createIndex gives an entry until its record is written, and
// KOVNOT_USED, the mark of a deleted index whose slot is still in use.
bool canBeOpened(KOVMtIndexStatus status) {
  return status == KOVACTIVE || status == KOVQUERIES_YES || status == KOVSUSPENDED;
}

}  // namespace

KOVIndexCatalog::KOVIndexCatalog(KOVQZEnvironment& environment, const KOVSettings& settings)
    : settings_(settings), environment_(environment), tables_(settings) {
  // Registered once tables_ exists; the destructor withdraws it before tables_ goes, as its body
  // runs ahead of the members' destructors.
  KOVMtEntryAccess::set_table(tables_.masterCache);
}

// The semaphores and the segments are closed with the members that hold them.
KOVIndexCatalog::~KOVIndexCatalog() { KOVMtEntryAccess::forget_table(tables_.masterCache); }

// The semaphore has to be open before the guard can take it. The plain guard is used because Lock
// might start a repair, which walks tables that are not attached yet.
void KOVIndexCatalog::init() {
  masterFile_.set_location(settings_.get_dataPath());
  tables_.masterBase.accessMasterSem();
  const KOVLockGuard master(tables_.masterBase, kPropagate);
  tables_.init(KOV_ACCESS_ATTACH);
}

std::unique_ptr<KOVIndexCatalogEntryProxy> KOVIndexCatalog::get_entry(const KOVIndexID& id,
                                                                      std::int32_t& rc,
                                                                      KOV_PROCESS_TYPE type) {
  const KOVFunctionTrace trace(TraceComponent::Administration, kTraceClass, "get_entry");
  if (id.view() == kMasterIndexName) raise(Error::ReservedIndexName);
  const auto rowType = type == KOV_BACKGROUND ? KOV_PID_BACKGROUND : KOV_PID_FOREGROUND;
  MasterCache::Cursor cursor(tables_.masterCache);
  rc = access(id, cursor, rowType);
  if (rc != kAccessed) return nullptr;

  const std::uint32_t position = cursor.slot() + 1;
  // From here on the use is counted. A failure that kept it would hold the slot for as long as
  // this process lives, since replaceOldestIdle passes over entries in use.
  const ScopeFailure giveUseBack([&] { endUse(position, rowType); });
  KOVShMtEntry& entry = entryAt(position);
  trace.note("NumberOfCurrentUsers: ", entry.get_accessCounter());
  trace.note("IndexID: ", id);
  trace.note("Index Status: ", int{entry.get_indexStatus()});
  try {
    auto handler = std::make_unique<KOVAtElementHandler>(tables_.adminTable, tables_.masterBase,
                                                         entry, cursor.slot());
    auto proxy = std::make_unique<KOVIndexCatalogEntryProxy>(environment_, *this,
                                                             std::move(handler), entry, rowType);
    proxy->set_position(position);
    return proxy;
  } catch (const std::bad_alloc&) {
    raise(Error::ElementHandlerStorage);
  }
}

// Lookup, row and counter stay under one lock, so no other thread can replace the slot between
// finding the index and counting the use.
std::int32_t KOVIndexCatalog::access(const KOVIndexID& id, MasterCache::Cursor& cursor,
                                     KOV_PID_PROCESS_TYPE type) {
  const Lock master(*this);
  if (locateInCache(id, cursor)) {
    // Comes before the status is read: a clear or delete whose process died would otherwise leave
    // the index looking suspended.
    endSuspensionOfTheDead(tables_.masterCache.elementAt(cursor));
    const KOVMtIndexStatus status = tables_.masterCache.elementAt(cursor).get_indexStatus();
    if (status == KOVSTOPPING) raise(Error::InstanceStopping);
    if (!canBeOpened(status)) return kNotUsable;
  } else if (const std::int32_t rc = loadIntoCache(id, cursor); rc != kAccessed) {
    return rc;
  }
  // The row comes first, because adding it can raise and the counter must then be untouched. A
  // repair counts the uses from the rows.
  addPIDEntry(id, cursor, type);
  if (type != KOV_PID_RESERVED) tables_.masterCache.elementAt(cursor).incrementAccessCounter();
  return kAccessed;
}

std::optional<KOVIndexType> KOVIndexCatalog::typeOfCachedIndex(const KOVIndexID& id) {
  const Lock master(*this);  // keeps the index in its slot, in place of a use
  MasterCache::Cursor cursor(tables_.masterCache);
  if (!locateInCache(id, cursor)) return std::nullopt;
  KOVAtElementHandler handler(tables_.adminTable, tables_.masterBase,
                              tables_.masterCache.elementAt(cursor), cursor.slot());
  handler.accessEvenIfSuspended();
  return handler.get_committedInfo().get_indexType();
}

// Position 1 is slot 0. The position must be at least 1, as 0 would wrap round to the largest
// 32-bit number.
KOVShMtEntry& KOVIndexCatalog::entryAt(std::uint32_t position) {
  return tables_.masterCache.elementAt(MasterCache::Cursor(tables_.masterCache, position - 1));
}

bool KOVIndexCatalog::locateInCache(const KOVIndexID& id, MasterCache::Cursor& cursor) const {
  const MasterCache& cache = tables_.masterCache;
  // One name can stand in two slots: a deleted index that still has users, and a new index made
  // under its name. The search goes on past the deleted one.
  for (bool found = cache.locate(id, cursor); found; found = cache.locateNext(id, cursor)) {
    if (cache.elementAt(cursor).get_indexStatus() != KOVNOT_USED) return true;
  }
  return false;
}

bool KOVIndexCatalog::locateInFileIndex(const KOVIndexID& id,
                                        MasterFileIndex::Cursor& cursor) const {
  const MasterFileIndex& index = tables_.fileIndex;
  // A record without its indicator was only reserved by reserveFileIndexEntry, and its offset 0
  // does not lead to this index's entry in the master file.
  for (bool found = index.locate(id, cursor); found; found = index.locateNext(id, cursor)) {
    if (index.elementAt(cursor).get_indicator() != 0) return true;
  }
  return false;
}

// For the indexes that were not in the cache to be marked, the instance's own entry tells.
void KOVIndexCatalog::refuseWhileStopping() {
  if (entryAt(1).get_indexStatus() == KOVSTOPPING) raise(Error::InstanceStopping);
}

std::int32_t KOVIndexCatalog::loadIntoCache(const KOVIndexID& id, MasterCache::Cursor& cursor) {
  refuseWhileStopping();
  MasterFileIndex::Cursor record(tables_.fileIndex);
  if (!locateInFileIndex(id, record)) return kNotUsable;
  const KOVShMtEntry entry =
      masterFile_.readEntry(tables_.fileIndex.elementAt(record).get_offset());
  if (entry.get_indexID() != id) raise(Error::FileRead, masterFile_.path());
  return placeInCache(entry, cursor) ? kAccessed : kCacheFull;
}

// If the cache is full and every entry has a use, say one by a dead process, the first attempt
// fails. Giving back that row takes its counter from 1 to 0, and the second attempt can replace
// the entry.
bool KOVIndexCatalog::placeInCache(const KOVShMtEntry& entry, MasterCache::Cursor& cursor) {
  const auto place = [&] {
    return tables_.masterCache.add(entry, cursor) || replaceOldestIdle(entry, cursor);
  };
  if (place()) return true;
  giveBackRowsOfDeadProcesses();
  return place();
}

// With idle entries last used at 50, 20 and 20, the first of the two 20s is replaced. When nothing
// is idle, the cursor keeps its value and the result is false.
bool KOVIndexCatalog::replaceOldestIdle(const KOVShMtEntry& entry, MasterCache::Cursor& cursor) {
  MasterCache& cache = tables_.masterCache;
  const KOVShMtEntry* oldest = nullptr;
  for (const auto& slot : cache.liveSlots()) {
    const KOVShMtEntry& candidate = cache.elementAt(slot);
    if (candidate.get_accessCounter() > 0) continue;
    if (!oldest || oldest->get_lastAccessTime() > candidate.get_lastAccessTime()) {
      oldest = &candidate;
      cursor = slot;
    }
  }
  if (oldest) cache.replaceAt(entry, cursor);
  return oldest != nullptr;
}

void KOVIndexCatalog::addPIDEntry(const KOVIndexID& id, const MasterCache::Cursor& cursor,
                                  KOV_PID_PROCESS_TYPE type) {
  if (!tables_.pidTable.hasPlaceFor(type)) giveBackRowsOfDeadProcesses();
  if (!tables_.pidTable.add(KOVShPidEntry(id, cursor.slot() + 1, type))) raise(Error::PidTableFull);
}

// Takes away one row at most, so each call undoes one reservation. It leaves the access counter
// alone and is therefore no way to end a use.
void KOVIndexCatalog::removePIDEntries(const KOVIndexID& id, KOV_PID_PROCESS_TYPE type) {
  for (const auto& cursor : tables_.pidTable.liveSlots()) {
    const KOVShPidEntry& row = tables_.pidTable.elementAt(cursor);
    if (row.get_processType() == type && row.get_indexID() == id && row.isOfThisThread()) {
      return tables_.pidTable.removeAt(cursor);
    }
  }
}

void KOVIndexCatalog::prepareBackgroundProxy(const KOVIndexID& id) {
  const Lock master(*this);
  MasterCache::Cursor cursor(tables_.masterCache);
  if (!locateInCache(id, cursor)) raise(Error::IndexNotCached);
  endSuspensionOfTheDead(tables_.masterCache.elementAt(cursor));
  const KOVMtIndexStatus status = tables_.masterCache.elementAt(cursor).get_indexStatus();
  if (status == KOVSUSPENDED || status == KOVQUERIES_YES) raise(Error::IndexNotUpdatable);
  addPIDEntry(id, cursor, KOV_PID_RESERVED);
}

// Giving back runs in destructors and signal routines. It leaves a repair, which can fail, to the
// next operation.

void KOVIndexCatalog::releaseBackgroundProxy(const KOVIndexID& id) {
  const KOVLockGuard master(tables_.masterBase, kPropagate);
  removePIDEntries(id, KOV_PID_RESERVED);
}

void KOVIndexCatalog::endUse(std::uint32_t position, KOV_PID_PROCESS_TYPE type,
                             std::uint32_t reservations) {
  const KOVLockGuard master(tables_.masterBase, kPropagate);
  giveBackRowOfThisThread(position, type);
  for (; reservations > 0; --reservations) giveBackRowOfThisThread(position, KOV_PID_RESERVED);
}

void KOVIndexCatalog::doExitHandling() {
  if (!tables_.isInitialized()) return;
  const KOVLockGuard master(tables_.masterBase, kPropagate);
  for (const auto& cursor : tables_.pidTable.liveSlots()) {
    if (tables_.pidTable.elementAt(cursor).isOfThisThread()) giveBack(cursor);
  }
}

void KOVIndexCatalog::giveBackRowOfThisThread(std::uint32_t position, KOV_PID_PROCESS_TYPE type) {
  for (const auto& cursor : tables_.pidTable.liveSlots()) {
    const KOVShPidEntry& row = tables_.pidTable.elementAt(cursor);
    // Compares the position, not the name, which a deleted index and its successor may share.
    if (row.get_processType() == type && row.get_position() == position && row.isOfThisThread()) {
      return giveBack(cursor);
    }
  }
}

// Removes the row together with the use that it stands for.
void KOVIndexCatalog::giveBack(const KOVShPidEntryList::Cursor& cursor) {
  // A copy, because the row is still read after its place in the table is given up.
  const KOVShPidEntry row = tables_.pidTable.elementAt(cursor);
  tables_.pidTable.removeAt(cursor);

  MasterCache& cache = tables_.masterCache;
  const MasterCache::Cursor slot(cache, row.get_position() - 1);
  if (!row.countsAsUse() || !cache.isLive(slot)) return;
  KOVShMtEntry& entry = cache.elementAt(slot);
  // The slot may have passed to another index, whose counter must not drop for this row.
  if (entry.get_indexID() != row.get_indexID()) return;
  entry.decrementAccessCounter();
  const bool deleted = entry.get_indexStatus() == KOVNOT_USED;
  // With two users of a deleted index, the first return takes the counter from 2 to 1 and the slot
  // stays; the second makes it 0 and frees it. An idle index that was not deleted stays cached.
  if (deleted && entry.get_accessCounter() == 0) cache.removeAt(slot);
}

// Reads the master file, so indexes outside the cache are listed too. The file is right even when
// the tables need a repair, so a plain guard will do.
void KOVIndexCatalog::listIndexes(KOVIndexList& list) {
  const KOVLockGuard master(tables_.masterBase, kPropagate);
  masterFile_.forEachEntry([&](const KOVShMtEntry& entry, std::int32_t) {
    if (masterFile_.isValid()) list.add({entry.get_indexID(), entry.get_libraryID()});
  });
}

}  // namespace orn
