// The handle on one catalogued index, for one use by one task.
#pragma once

#include <memory>

#include "code/headers/admin/admin_records.h"
#include "code/headers/admin/index_info.h"
#include "code/headers/admin/master_entry.h"
#include "code/headers/admin/process_type.h"

namespace orn {

class KOVAtElementHandler;
class KOVAutoCtr;
class KOVCleanCtr;
class KOVClearCtr;
class KOVIndexCatalog;
class KOVPCleanCtr;
class KOVPReorgCtr;
class KOVPUpdateCtr;
class KOVPUpdateGIDCtr;
class KOVQueueCtr;
class KOVQZEnvironment;
class KOVReorgCtr;
class KOVSearchCtr;
class KOVShMtEntry;
class KOVUpdateCtr;

// The state of an index as its users see it.
enum class IndexState : std::uint8_t { Active = 0, Suspended = 1, QueriesOnly = 2 };

// A change of an admin record.
class KOVPrxSetInfoStrategy {
 public:
  // Changes the working copy, and answers whether it is to be committed.
  virtual bool apply(KOVAtIndexInfo& working) = 0;

 protected:
  ~KOVPrxSetInfoStrategy() = default;
};

// Made by KOVIndexCatalog::get_entry. The index counts as in use until the proxy is destroyed.
class KOVIndexCatalogEntryProxy {
 public:
  KOVIndexCatalogEntryProxy(KOVQZEnvironment& environment, KOVIndexCatalog& catalog,
                            std::unique_ptr<KOVAtElementHandler> handler, KOVShMtEntry& masterEntry,
                            KOV_PID_PROCESS_TYPE processType) noexcept;
  KOVIndexCatalogEntryProxy(const KOVIndexCatalogEntryProxy&) = delete;
  KOVIndexCatalogEntryProxy& operator=(const KOVIndexCatalogEntryProxy&) = delete;
  ~KOVIndexCatalogEntryProxy();

  // The place of the index in the master cache, counted from 1: the engine's index number.
  int get_position() const { return position_; }
  void set_position(int position) { position_ = position; }
  const KOVIndexID& get_indexID() const;
  const KOVLocation& get_dataPath() const;
  const KOVLocation& get_workPath() const;

  // Raises 1022 while the instance stops, and 1037 while the index is being made.
  IndexState status() const;
  bool isSuspended() const;
  void suspendReadOnly();
  void suspend();
  // A clear's suspension. `endOwnSuspension` ends the one that this proxy's last
  // `suspendUntilDone` made, also when that raised, and never one that somebody else made.
  void suspendUntilDone();
  void endOwnSuspension();
  void resume();

  // A place in the pid table for a background program that is about to be started.
  void prepareBackgroundProxy();
  void releaseBackgroundProxy();

  // Like `releaseProc`, in any state of suspension, but only once a run has its mutex or the proxy
  // goes. Until then the next starter would find the index idle, and start a program in vain.
  void releaseProcOnceRunning();

  // What `get_info`, `fillIndexInfo` and `get_libraryInfo` give, also of a suspended index. A
  // queue that nobody holds is shown idle.
  void describe(KOVAtIndexInfo& record, KOVIndexInfo& index, KOVLibraryInfo& library);

  // All that follows raises 1040 for a suspended index, 1022 while the instance stops and 1044 in
  // any other state that is not usable.

  // Waits for a change that is under way, so a function shown as idle has let go of its mutex.
  void get_info(KOVAtIndexInfo& info);
  void set_info(KOVPrxSetInfoStrategy& strategy);

  // These read the last commit and never wait.
  void get_documentCounts(std::uint32_t& primary, std::uint32_t& secondary);
  KOVIndexType get_indexType();
  std::uint16_t get_indexFlags();
  bool testIndexFlag(int bit);  // the bit is taken modulo 32
  Ccsid get_ccsid();
  KOVLibraryService get_serverLS();
  KOVLibraryService get_clientLS();
  void get_libraryInfo(KOVLibraryInfo& library);
  void fillIndexInfo(KOVIndexInfo& index);

  // Each is made when it is first asked for, and lives as long as the proxy.
  KOVUpdateCtr& get_updateController();
  KOVReorgCtr& get_reorgController();
  KOVSearchCtr& get_searchController();
  KOVCleanCtr& get_cleanController();
  KOVClearCtr& get_clearController();
  KOVQueueCtr& get_queueController();
  KOVPCleanCtr& get_pCleanController();
  KOVPReorgCtr& get_pReorgController();
  KOVPUpdateCtr& get_pUpdateController();
  KOVPUpdateGIDCtr& get_pGIDUpdateController();
  KOVAutoCtr& get_autoMachineController();
  // Clears the in-process marks of runs whose process has ended.
  void repairAll();

  // The start of a background program: the starter calls `resetProc`, starts the program and calls
  // `waitProc`, or else `abandonProc`. The program calls `releaseProc` once it has taken over.
  void resetProc();
  void waitProc();
  void releaseProc();
  // Gives up the handshake mutex if this thread still holds it, whatever the state of the index.
  void abandonProc();

  // The lock of the document error table. The other two are for its holder, and check no state.
  void lockMessages();
  void unlockMessages();
  void set_docErrorCount(std::uint32_t count);

 private:
  KOVAtElementHandler& attached();
  template <typename Controller, typename... More>
  Controller& controller(std::unique_ptr<Controller>& made, More&... more);
  void fillFrom(const KOVAtIndexInfo& record, KOVIndexInfo& index) const;
  void fillFrom(const KOVAtIndexInfo& record, KOVLibraryInfo& library) const;

  KOVQZEnvironment& environment_;
  KOVIndexCatalog& catalog_;
  KOVShMtEntry& masterEntry_;
  KOV_PID_PROCESS_TYPE processType_;
  int position_ = 0;
  std::uint32_t reservations_ = 0;
  SuspensionMark ownSuspension_;

  // The controllers point at the handler, and later ones at the update's, so the order matters.
  std::unique_ptr<KOVAtElementHandler> handler_;
  std::unique_ptr<KOVUpdateCtr> update_;
  std::unique_ptr<KOVReorgCtr> reorg_;
  std::unique_ptr<KOVSearchCtr> search_;
  std::unique_ptr<KOVCleanCtr> clean_;
  std::unique_ptr<KOVClearCtr> clear_;
  std::unique_ptr<KOVQueueCtr> queue_;
  std::unique_ptr<KOVPCleanCtr> periodicClean_;
  std::unique_ptr<KOVPReorgCtr> periodicReorg_;
  std::unique_ptr<KOVPUpdateCtr> periodicUpdate_;
  std::unique_ptr<KOVPUpdateGIDCtr> periodicUpdateGID_;
  std::unique_ptr<KOVAutoCtr> autoMachine_;
};

}  // namespace orn
