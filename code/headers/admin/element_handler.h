// One user's access to the admin record and the semaphores of an index.
#pragma once

#include <memory>
#include <optional>

#include "code/headers/admin/admin_entry.h"
#include "code/headers/admin/master_entry.h"
#include "code/headers/runtime/index_semaphores.h"
#include "code/headers/runtime/lock_guard.h"
#include "code/template/kovessql.h"

namespace orn {

class KOVMtBase;

// As a lockable, this is the index's element lock. Every change of the record goes:
//
//   KOVLockGuard element(handler, kPropagate);
//   handler.begin();
//   ... change handler.get_workingInfo() ...
//   handler.commit();
//
// The master mutex is never taken inside the element lock. A handler belongs to one task.
class KOVAtElementHandler final : public KOVLockable {
 public:
  using AdminTable = KOVShSeq<KOVShAtEntry, KOVIndexID>;

  // `cacheSlot` is the slot of the master entry, counted from 0. Nothing is opened yet.
  KOVAtElementHandler(AdminTable& adminTable, KOVMtBase& masterBase, KOVShMtEntry& masterEntry,
                      std::uint32_t cacheSlot);
  KOVAtElementHandler(const KOVAtElementHandler&) = delete;
  KOVAtElementHandler& operator=(const KOVAtElementHandler&) = delete;

  // The status of the index if it may be read, or changed. Otherwise 1040 (suspended; for `active`
  // also queries only), 1022 (the instance is stopping) or 1044.
  KOVMtIndexStatus accessAllowed() const;
  KOVMtIndexStatus active() const;
  // Whether `active` would pass.
  bool isActive() const { return masterEntry_.get_indexStatus() == KOVACTIVE; }

  // Checks `accessAllowed`. The first call also attaches: it finds the index's admin slot, loads
  // the record from the admin file if the slot does not hold it, and opens the semaphores.
  void access();
  // The same for a caller that only reports on the index, which may then be suspended.
  void accessEvenIfSuspended();
  bool isAttached() const { return entry_ != nullptr; }
  // Lets go of the semaphores, and with them of whatever is still held or counted. Raises 1060.
  void detach();

  const KOVLocation& get_dataPath() const { return masterEntry_.get_dataPath(); }
  const KOVLocation& get_workPath() const { return masterEntry_.get_workPath(); }
  const KOVIndexID& get_indexID() const { return id_; }

  // Both go to the admin file, and raise its errors: 1002 and 1003 among them.
  void read(KOVShAtEntry& entry) const;
  void write(const KOVShAtEntry& entry) const;

  // All that follows needs an attached handler.

  KOVAtElementSemHandler& get_semHandler() { return *semaphores_; }
  KOVShAtEntry& get_entry() { return *entry_; }

  // The last commit, whole, with or without the lock. It is the handler's own copy, which the next
  // call brings up to date.
  const KOVAtIndexInfo& get_committedInfo();

  void lock() override;  // waits ten minutes at most
  void unlock() override;
  int count() const override { return holds_; }

  void begin() { entry_->begin(); }
  KOVAtIndexInfo& get_workingInfo() { return entry_->get_workingInfo(); }
  // The working copy is on disk before anybody sees it. After a failure nobody does.
  void commit();

  // Clears the in-process marks of runs whose process has ended, and commits. Of an index that is
  // not active it changes nothing.
  void repair();
  // Clears those marks in `info` alone, for a caller that only reports on the index.
  void showEndedRuns(KOVAtIndexInfo& info);

  // For a background program, whose starter waits until `releaseStarter` or `detach`.
  void keepStarterWaiting() { starterWaits_ = true; }
  void releaseStarter();

 private:
  void attach();
  KOVShAtEntry& findSlot();
  void openSemaphores();
  void load(KOVShAtEntry& slot);
  bool copyCommitted();

  AdminTable& adminTable_;
  KOVMtBase& masterBase_;
  KOVShMtEntry& masterEntry_;
  std::uint32_t cacheSlot_;
  KOVIndexID id_;

  KOVShAtEntry* entry_ = nullptr;
  std::unique_ptr<KOVAtOSSemElement> semaphoreSet_;
  std::optional<KOVAtElementSemHandler> semaphores_;
  int holds_ = 0;
  bool starterWaits_ = false;

  KOVAtIndexInfo committed_;
  std::optional<KOVShAtEntry::Version> committedVersion_;
};

}  // namespace orn
