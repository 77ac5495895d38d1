// The element handler: one user's access to the admin record and the semaphores of an index.
#include <algorithm>
#include <span>

#include "code/headers/admin/admin_file.h"
#include "code/headers/admin/element_handler.h"
#include "code/headers/admin/master_base.h"

namespace orn {
namespace {

// The functions whose runs hold one mutex.
struct RunGroup {
  KOV_AT_SEM_MUTEX mutex;
  std::span<const IndexFunction> functions;
};

using enum IndexFunction;
constexpr IndexFunction kWriters[] = {Update, Reorg, CleanUp};
constexpr IndexFunction kMachine[] = {AutoMachine};
constexpr IndexFunction kPeriodic[] = {PeriodicCleanUp, PeriodicReorg, PeriodicUpdateGID,
                                       PeriodicUpdate};
constexpr RunGroup kRunGroups[] = {{KOV_AT_MUTEX_FUNCTION, kWriters},
                                   {KOV_AT_MUTEX_AUTO, kMachine},
                                   {KOV_AT_MUTEX_PERIODIC, kPeriodic}};

bool isMarked(const KOVAtIndexInfo& info, const RunGroup& group) {
  if (group.mutex == KOV_AT_MUTEX_FUNCTION && info.get_update().hasRunStart()) return true;
  return std::ranges::any_of(
      group.functions, [&](IndexFunction function) { return info.record(function).isInProcess(); });
}

// Marked, and nobody runs: the process that marked it has ended.
bool isStale(const KOVAtIndexInfo& info, const RunGroup& group,
             KOVAtElementSemHandler& semaphores) {
  return isMarked(info, group) && !semaphores.isRunning(group.mutex);
}

void clearMarks(KOVAtIndexInfo& info, const RunGroup& group) {
  for (IndexFunction function : group.functions) info.record(function).clearInProcess();
  if (group.mutex == KOV_AT_MUTEX_FUNCTION) info.get_update().clearRunStart();
  if (group.mutex == KOV_AT_MUTEX_PERIODIC) info.get_auto().state = KOVAUTO_NONE;
}

[[noreturn]] void refuse(KOVMtIndexStatus status) {
  if (status == KOVQUERIES_YES || status == KOVSUSPENDED) raise(Error::IndexSuspended);
  raise(status == KOVSTOPPING ? Error::InstanceStopping : Error::IndexNotUsable);
}

}  // namespace

KOVAtElementHandler::KOVAtElementHandler(AdminTable& adminTable, KOVMtBase& masterBase,
                                         KOVShMtEntry& masterEntry, std::uint32_t cacheSlot)
    : adminTable_(adminTable),
      masterBase_(masterBase),
      masterEntry_(masterEntry),
      cacheSlot_(cacheSlot),
      id_(masterEntry.get_indexID()) {}

KOVMtIndexStatus KOVAtElementHandler::accessAllowed() const {
  const KOVMtIndexStatus status = masterEntry_.get_indexStatus();
  if (status != KOVACTIVE && status != KOVQUERIES_YES) refuse(status);
  return status;
}

KOVMtIndexStatus KOVAtElementHandler::active() const {
  const KOVMtIndexStatus status = masterEntry_.get_indexStatus();
  if (status != KOVACTIVE) refuse(status);
  return status;
}

void KOVAtElementHandler::access() {
  accessAllowed();
  if (isAttached()) return;
  KOVLockGuard master(masterBase_, kPropagate);
  accessAllowed();
  attach();
}

void KOVAtElementHandler::accessEvenIfSuspended() {
  KOVLockGuard master(masterBase_, kPropagate);
  if (masterEntry_.get_indexStatus() != KOVSUSPENDED) accessAllowed();
  if (!isAttached()) attach();
}

void KOVAtElementHandler::attach() {
  KOVShAtEntry& slot = findSlot();
  openSemaphores();
  if (masterEntry_.get_reloadFlag() || slot.get_indexID() != id_) load(slot);
  entry_ = &slot;
}

void KOVAtElementHandler::openSemaphores() {
  semaphoreSet_ = masterBase_.get_idleAdminSets().take(cacheSlot_);
  const bool isOpen = semaphoreSet_ != nullptr;
  if (!isOpen) semaphoreSet_ = std::make_unique<KOVAtOSSemElement>();
  semaphores_.emplace(*semaphoreSet_);
  if (!isOpen) semaphores_->open(masterBase_.adminSetKey(cacheSlot_));
}

void KOVAtElementHandler::detach() {
  if (!isAttached()) return;
  releaseStarter();
  entry_ = nullptr;
  if (semaphoreSet_->isIdle()) {
    masterBase_.get_idleAdminSets().keep(cacheSlot_, std::move(semaphoreSet_));
  } else {
    semaphores_->close();
  }
}

void KOVAtElementHandler::releaseStarter() {
  if (std::exchange(starterWaits_, false)) semaphores_->post2proc(KOV_AT_EVENT_PROCESS);
}

KOVShAtEntry& KOVAtElementHandler::findSlot() {
  // The first slot of the master cache is the instance's own and has no admin slot.
  const std::uint32_t needed = cacheSlot_;
  AdminTable::Cursor last(adminTable_);
  const std::uint32_t present = adminTable_.setToLast(last) ? last.slot() + 1 : 0;
  if (present < needed) masterBase_.addAdminSlots(needed - present);
  return adminTable_.elementAt(AdminTable::Cursor(adminTable_, needed - 1));
}

// After a resume, earlier users may still be at work on the slot, so loading is a commit like any
// other. The flag is cleared last: if we are killed before, the next user loads again.
void KOVAtElementHandler::load(KOVShAtEntry& slot) {
  semaphores_->lock(KOV_AT_MUTEX_ELEMENT);
  ScopeExit unlock([this] { semaphores_->unlock(KOV_AT_MUTEX_ELEMENT); });
  KOVShAtEntry stored;
  read(stored);
  slot.get_workingInfo() = stored.get_committedInfo();
  slot.commit();
  slot.set_indexID(id_);
  masterEntry_.set_reloadFlag(false);
}

void KOVAtElementHandler::read(KOVShAtEntry& entry) const {
  KOVAtFile file(get_dataPath(), kAdminFileName);
  file.init();
  Persistent record(entry);
  if (!file.read(record) || entry.get_indexID() != id_) raise(Error::FileRead, file.name());
}

void KOVAtElementHandler::write(const KOVShAtEntry& entry) const {
  KOVAtFile file(get_dataPath(), kAdminFileName);
  file.init();
  if (!file.write(Persistent(entry))) raise(Error::FileWrite, file.name());
}

const KOVAtIndexInfo& KOVAtElementHandler::get_committedInfo() {
  while (!copyCommitted()) {
    // We met a writer in the act, or what a killed one left. The lock settles either.
    KOVLockGuard element(*this, kPropagate);
  }
  return committed_;
}

bool KOVAtElementHandler::copyCommitted() {
  const KOVShAtEntry::Version version = entry_->version();
  if (committedVersion_ == version) return true;
  committedVersion_.reset();
  if (!entry_->copyCommitted(version, committed_)) return false;
  committedVersion_ = version;
  return true;
}

void KOVAtElementHandler::lock() {
  semaphores_->lock(KOV_AT_MUTEX_ELEMENT);
  ++holds_;
  entry_->finishInterruptedCommit();
}

void KOVAtElementHandler::unlock() {
  semaphores_->unlock(KOV_AT_MUTEX_ELEMENT);
  --holds_;
}

// A kill or a failure between the two steps leaves the file one change ahead. Either state is a
// true one: nothing that the old state names is erased before both steps are done, and nothing that
// the new one names is overwritten before the next run's start has rewritten the file.
void KOVAtElementHandler::commit() {
  write(*entry_);
  entry_->commit();
}

// Nothing of an index that is not active is repaired, also while it answers queries: its files are
// the operator's, who may be copying them, and no run can start before the resume, after which the
// next look repairs what is left.
void KOVAtElementHandler::repair() {
  for (const RunGroup& group : kRunGroups) {
    if (!isActive()) return;
    if (!isStale(get_committedInfo(), group, *semaphores_)) continue;

    KOVLockGuard element(*this, kPropagate);
    begin();
    // A suspension may have begun while this waited for the element.
    if (!isActive()) return;
    if (!isStale(get_workingInfo(), group, *semaphores_)) continue;
    clearMarks(get_workingInfo(), group);
    // A starter may still be waiting for the process that died.
    if (group.mutex == KOV_AT_MUTEX_FUNCTION) semaphores_->post2proc(KOV_AT_EVENT_PROCESS);
    commit();
  }
}

void KOVAtElementHandler::showEndedRuns(KOVAtIndexInfo& info) {
  for (const RunGroup& group : kRunGroups) {
    if (isStale(info, group, *semaphores_)) clearMarks(info, group);
  }
}

}  // namespace orn
