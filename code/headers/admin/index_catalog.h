// A process's door to the indexes of its instance.
#pragma once

#include <memory>
#include <optional>

#include "code/headers/admin/index_types.h"
#include "code/headers/admin/shared_tables.h"

namespace orn {

class KOVIndexCatalogEntryProxy;
class KOVIndexFileService;
class KOVIndexInfo;
class KOVIndexList;
class KOVQZEnvironment;

// Shared by the threads of a process. Unless it says otherwise, an operation takes the master mutex
// itself, so its caller must hold no lock of an index.
//
// The master file is the truth and the shared tables follow it. When a process dies, in whatever
// step, the next operation that is affected puts the tables in order.
class KOVIndexCatalog {
 public:
  // The answers of `access` and `get_entry`.
  static constexpr std::int32_t kAccessed = 0;
  static constexpr std::int32_t kCacheFull = 1;  // every slot of the master cache is in use
  static constexpr std::int32_t kNotUsable = 2;  // no such index, or it is being created

  KOVIndexCatalog(KOVQZEnvironment& environment, const KOVSettings& settings);
  KOVIndexCatalog(const KOVIndexCatalog&) = delete;
  KOVIndexCatalog& operator=(const KOVIndexCatalog&) = delete;
  ~KOVIndexCatalog();

  // Attaches to the running instance; 1100 when it is not running.
  void init();
  KOVShTablesContainer& get_tables() { return tables_; }

  // Using an index

  // Opens the index, a suspended one too, for the calling thread; that thread ends the use by
  // destroying the proxy. Null when `rc` is not kAccessed. Raises 1013 for "$$MSTR$$", 1022 while
  // the instance stops, and 1110 to 1113 when the pid table has no place.
  std::unique_ptr<KOVIndexCatalogEntryProxy> get_entry(const KOVIndexID& id, std::int32_t& rc,
                                                       KOV_PROCESS_TYPE type);
  // Brings the index into the master cache, sets the cursor to it, and counts one use.
  std::int32_t access(const KOVIndexID& id, MasterCache::Cursor& cursor, KOV_PID_PROCESS_TYPE type);
  // The type of an index that is in the master cache. It needs no place in the pid table.
  std::optional<KOVIndexType> typeOfCachedIndex(const KOVIndexID& id);
  // Gives back one use that the calling thread has of the entry at `position`, and up to so many
  // of its reservations. What exit handling has given back already is not given back again.
  void endUse(std::uint32_t position, KOV_PID_PROCESS_TYPE type, std::uint32_t reservations = 0);
  // Gives back every use and reservation of the calling thread, which is about to end.
  void doExitHandling();

  // Reserves a place for a background program on an index that is open (1038) and not suspended
  // in any way (1039); 1111 or 1112 when there is none.
  void prepareBackgroundProxy(const KOVIndexID& id);
  // Gives back one reservation of the calling thread, unless the program has taken it over.
  void releaseBackgroundProxy(const KOVIndexID& id);

  // Under the master mutex: one pid row of the calling thread. No access counter is touched.
  void addPIDEntry(const KOVIndexID& id, const MasterCache::Cursor& cursor,
                   KOV_PID_PROCESS_TYPE type);
  void removePIDEntries(const KOVIndexID& id, KOV_PID_PROCESS_TYPE type);

  // Changing the catalog. Each change is on disk when it returns.

  // 116 for a name or path that cannot be used: a directory "/" or /dev/shm, or a folder of the
  // files library that is not absolute. 1010 or 1013 for a name that is taken; 1011 for a directory
  // that another index or the instance has, in either role. 1012 when the data directory is the
  // work directory, and whenever the files of one index would be documents of another or of
  // itself: a data or work directory of the new index in the folder of an index of the files
  // library, or one of another index in the new index's folder. The homes in the instance's
  // `indexes/` are no documents of a folder that holds the instance. 1015 or 1016 without room,
  // 1904 without the instance's model file. After a failure only the directories and what the file
  // service made are left.
  void createIndex(const KOVIndexInfo& info, const KOVLibraryInfo& library,
                   KOVIndexFileService& files);
  // Suspends the index first, and so raises 1048 for one that is suspended. 1041 when there is no
  // such index, 1042 when the master cache has no room for it. A failure before the record is gone
  // leaves the index in the status that it had.
  void deleteIndex(const KOVIndexID& id, KOVIndexFileService& files);

  // These take the entry of an index that the caller has open. A suspension gives the users five
  // seconds and then kills the index's background programs; `suspendAll` also kills every other
  // process that still uses it. 1047 or 1048 when it is already that far suspended.
  void suspendReadOnly(KOVShMtEntry& entry);
  void suspendAll(KOVShMtEntry& entry);
  // A mark that no other suspension on this machine carries, for as long as this process lives.
  SuspensionMark newSuspensionMark();
  // As `suspendAll`, for a clear or a delete: the suspension carries `mark`, which is not stored,
  // and ends with the calling process at the latest. Whoever next finds it after that process
  // died ends it. A failure may leave the suspension in place, so the caller keeps the mark to
  // end it.
  void suspendUntilDone(KOVShMtEntry& entry, const SuspensionMark& mark);
  // Ends the suspension that carries `mark`, if it still lasts, with the status that the index had
  // before it. A suspension that somebody else made stays, and an empty mark ends nothing.
  // Nothing is written.
  void endOwnSuspension(KOVShMtEntry& entry, const SuspensionMark& mark);
  void resume(KOVShMtEntry& entry);

  // Appends every index, in order of creation.
  void listIndexes(KOVIndexList& list);

  // The files of an index that are not its module's. Missing ones are no failure.
  static void clearTableFiles(const KOVLocation& directory);
  static void eraseIndexFiles(const KOVLocation& dataPath, const KOVLocation& workPath);

 private:
  class Lock;

  KOVShMtEntry& entryAt(std::uint32_t position);
  bool locateInCache(const KOVIndexID& id, MasterCache::Cursor& cursor) const;
  bool locateInFileIndex(const KOVIndexID& id, MasterFileIndex::Cursor& cursor) const;
  void refuseWhileStopping();
  std::int32_t loadIntoCache(const KOVIndexID& id, MasterCache::Cursor& cursor);
  bool placeInCache(const KOVShMtEntry& entry, MasterCache::Cursor& cursor);
  bool replaceOldestIdle(const KOVShMtEntry& entry, MasterCache::Cursor& cursor);
  void giveBackRowOfThisThread(std::uint32_t position, KOV_PID_PROCESS_TYPE type);
  void giveBack(const KOVShPidEntryList::Cursor& row);

  void refuseTakenDirectories(const KOVIndexInfo& info, const KOVLibraryInfo& library);
  MasterFileIndex::Cursor reserveFileIndexEntry(const KOVIndexID& id);

  MasterFileIndex::Cursor fileIndexEntryOf(const KOVShMtEntry& entry, Error missing);
  void suspend(KOVShMtEntry& entry, KOVMtIndexStatus suspension, const SuspensionMark& mark);
  void endSuspensionOfTheDead(KOVShMtEntry& entry);
  void restoreStoredStatus(KOVShMtEntry& entry);
  void endUsers(const KOVIndexID& id, KOVMtIndexStatus suspension);
  void storeStatus(const KOVShMtEntry& entry, KOVMtIndexStatus status);

  void giveBackRowsOfDeadProcesses();
  void repairTables();
  void recountUses();
  void rebuildFileIndex();
  void reconcileCache();

  const KOVSettings& settings_;
  KOVQZEnvironment& environment_;
  KOVMtFile masterFile_;
  KOVShTablesContainer tables_;
};

}  // namespace orn
