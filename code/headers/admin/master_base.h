// The master mutex of an instance, and the mailbox through which its daemon is asked.
#pragma once

#include <atomic>

#include "code/headers/admin/master_header.h"
#include "code/headers/admin/semaphore_set_pool.h"
#include "code/headers/runtime/base_semaphores.h"
#include "code/headers/runtime/lock_guard.h"
#include "code/template/kovefixd.h"
#include "code/template/kovessql.h"
#include "platform/os/process.h"
#include "platform/services/values.h"

namespace orn {

enum KOV_DAEMON_ACTION : std::uint8_t {
  KOV_DAEMON_PING = 0,
  KOV_DAEMON_STOP = 1,
  KOV_DAEMON_ADD_AT = 2,  // the value is the number of admin slots to add, in decimal
  KOV_DAEMON_ERROR = 3,   // the daemon's answer; the value is the error code, in decimal
};

// The master base segment.
struct KOVShMtBaseEntry {
  KOVShMtHeaderEntry header;
  KOV_DAEMON_ACTION action = KOV_DAEMON_PING;
  std::array<std::uint8_t, 7> reserved{};
  KOVShFixEntry<8> actionValue;

  OsClProcess daemon;
  // They tell a reply from the late one to a requester that was killed or gave up.
  std::atomic<std::uint32_t> lastRequest = 0;
  std::atomic<std::uint32_t> lastAnswered = 0;
  std::uint32_t needsRepair = 0;
  std::atomic<std::uint32_t> awaitsDaemon = 0;
};

// One process's view of that segment. As a lockable it is the master mutex: the outermost lock of
// the instance, recursive, and the guard of all shared tables and of the master file.
class KOVMtBase final : public KOVLockable {
 public:
  explicit KOVMtBase(const KOVSettings& settings);
  KOVMtBase(const KOVMtBase&) = delete;
  KOVMtBase& operator=(const KOVMtBase&) = delete;

  // Creates or opens the master mutex (1103). Locking needs no more than this.
  void accessMasterSem();
  // Creates (1101, 1102, 1050) or attaches (1100, 1068) the segment and the mailbox semaphores.
  void init(KOVProxySrvAccessMode mode);

  void closeBaseSem();
  void closeMasterSem();
  void removeMasterSem();

  void lock() override;
  void unlock() override;
  int count() const override { return holds_; }
  bool isLocked() { return semaphores_.isRunning(KOV_BASE_MASTER); }
  // The mutex of the mailbox set, which orn itself has no use for.
  void lockBase() { semaphores_.lock(KOV_BASE_MUTEX); }
  void unlockBase() { semaphores_.unlock(KOV_BASE_MUTEX); }

  // Under the mutex: whether a holder has died since the tables were last put in order.
  bool needsRepair() const { return record_->needsRepair != 0; }
  void markRepaired() { record_->needsRepair = 0; }

  // The requester's side of the mailbox, under the master mutex. No reply within ten seconds is
  // 1061; `addAdminSlots` also raises the code that the daemon answers with.
  void askDaemon(KOV_DAEMON_ACTION action);
  void addAdminSlots(std::uint32_t count);

  // The daemon's side, which never takes the master mutex.
  // One process can take charge, once the starter has loaded the tables and called `inviteDaemon`.
  void inviteDaemon() { record_->awaitsDaemon = 1; }
  [[nodiscard]] bool takeChargeAsDaemon();
  // Waits for the next request, and gives the number by which to `reply` to it.
  std::uint32_t awaitRequest();
  void reply(std::uint32_t request);
  void signalReady();

  const OsClProcess& get_daemon() const { return record_->daemon; }
  KOV_DAEMON_ACTION get_daemonAction() const { return record_->action; }
  void set_daemonAction(KOV_DAEMON_ACTION action) { record_->action = action; }
  const KOVShFixEntry<8>& get_daemonActionValue() const { return record_->actionValue; }
  void set_daemonActionValue(const KOVShFixEntry<8>& value) { record_->actionValue = value; }
  // The action value as a number; 0 when it is none.
  std::uint32_t get_daemonActionNumber() const;
  void set_daemonActionNumber(std::uint32_t number);

  const KOVShMtHeaderEntry& get_header() const { return record_->header; }
  KOVTime get_time() const { return record_->header.get_time(); }
  KOVBaseSemHandler& get_semHandler() { return semaphores_; }
  const KOVLocation& get_instancePath() const;
  // The key of the semaphore set of the index in master-cache slot `number`.
  KOVSharedKey adminSetKey(std::uint32_t number) const;
  SemaphoreSetPool& get_idleAdminSets() { return idleAdminSets_; }

 private:
  void createSegment();
  void attachSegment();
  void noteDeadHolder();

  const KOVSettings& settings_;
  KOVShMemPool pool_;
  KOVShMtBaseEntry* record_ = nullptr;
  KOVBaseOSSemElement mailbox_;
  KOVBaseSemHandler semaphores_;
  SemaphoreSetPool idleAdminSets_;
  int holds_ = 0;  // guarded by the mutex itself
  bool masterAccessed_ = false;
  bool mailboxOpened_ = false;
};

}  // namespace orn
