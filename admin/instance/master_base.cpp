// The master mutex, the master base segment, and both sides of the daemon's mailbox.
#include "code/headers/admin/master_base.h"

#include <charconv>

#include "code/headers/admin/settings.h"

namespace orn {
namespace {

constexpr int kMasterMutexAttempts = 5;
constexpr char kMailboxKeySuffix[] = "base";

static_assert(offsetof(KOVShMtBaseEntry, action) == 32);
static_assert(offsetof(KOVShMtBaseEntry, actionValue) == 40);
static_assert(offsetof(KOVShMtBaseEntry, daemon) == 52);
static_assert(sizeof(KOVShMtBaseEntry) == 76);

// An exchange that was broken off may have left the event posted.
void ensurePosted(KOVBaseSemHandler& semaphores, KOV_BASE_SEM_EVENT event) {
  if (semaphores.query(event) == 0) semaphores.post(event);
}

}  // namespace

KOVMtBase::KOVMtBase(const KOVSettings& settings) : settings_(settings), semaphores_(settings) {
  semaphores_.set_semElement(mailbox_);
}

// The mutex may vanish with its last handle between our two tries, hence the repetition.
void KOVMtBase::accessMasterSem() {
  for (int attempt = 0; attempt < kMasterMutexAttempts && !masterAccessed_; ++attempt) {
    masterAccessed_ =
        semaphores_.createMasterSem() == os::kDone || semaphores_.openMasterSem() == os::kDone;
  }
  if (masterAccessed_) return;
  const std::string obstacle = os::obstacleToSharedObjects(settings_.get_masterBaseKey().text());
  if (obstacle.empty()) raise(Error::MasterMutexAccess);
  raise(Error::MasterMutexAccess, obstacle);
}

void KOVMtBase::init(KOVProxySrvAccessMode mode) {
  pool_.set_key(settings_.get_masterBaseKey());
  accessMasterSem();
  const KOVSharedKey mailboxKey(get_instancePath() + kMailboxKeySuffix);
  if (mode == KOV_ACCESS_CREATE) {
    createSegment();
    semaphores_.create(mailboxKey);
  } else if (!mailboxOpened_) {
    attachSegment();
    semaphores_.open(mailboxKey);
  }
  mailboxOpened_ = true;
}

void KOVMtBase::createSegment() {
  if (!pool_.create(sizeof(KOVShMtBaseEntry))) raise(Error::SegmentCreate);
  void* place = pool_.allocate(sizeof(KOVShMtBaseEntry));
  if (!place) raise(Error::SegmentAllocate);
  record_ = std::construct_at(static_cast<KOVShMtBaseEntry*>(place));
}

void KOVMtBase::attachSegment() {
  record_ = static_cast<KOVShMtBaseEntry*>(pool_.attach());
  if (!record_) raise(Error::SegmentNotFound);
  if (holds_ > 0) noteDeadHolder();
}

void KOVMtBase::closeBaseSem() {
  if (std::exchange(mailboxOpened_, false)) semaphores_.close();
}

void KOVMtBase::closeMasterSem() {
  semaphores_.closeMasterSem();
  masterAccessed_ = false;
}

void KOVMtBase::removeMasterSem() {
  semaphores_.removeMasterSem();
  masterAccessed_ = false;
}

void KOVMtBase::lock() {
  semaphores_.lock(KOV_BASE_MASTER);
  if (++holds_ == 1 && record_) noteDeadHolder();
}

void KOVMtBase::unlock() {
  const bool held = semaphores_.masterSem().isHeldByThisThread();
  if (held) --holds_;
  semaphores_.unlock(KOV_BASE_MASTER);
}

// Only the next holder learns of the death, and that need not be the catalog, which can repair.
void KOVMtBase::noteDeadHolder() {
  if (semaphores_.masterSem().wasAbandoned()) record_->needsRepair = 1;
}

void KOVMtBase::askDaemon(KOV_DAEMON_ACTION action) {
  semaphores_.reset(KOV_BASE_REPLY);
  set_daemonAction(action);
  const std::uint32_t request = ++record_->lastRequest;
  ensurePosted(semaphores_, KOV_BASE_REQUEST);
  while (record_->lastAnswered != request) {
    semaphores_.wait(KOV_BASE_REPLY);
    semaphores_.reset(KOV_BASE_REPLY);
  }
}

void KOVMtBase::addAdminSlots(std::uint32_t count) {
  set_daemonActionNumber(count);
  askDaemon(KOV_DAEMON_ADD_AT);
  if (get_daemonAction() == KOV_DAEMON_ERROR) raise(static_cast<Error>(get_daemonActionNumber()));
}

bool KOVMtBase::takeChargeAsDaemon() {
  if (record_->awaitsDaemon.exchange(0) == 0) return false;
  record_->daemon = OsClProcess::current();
  return true;
}

std::uint32_t KOVMtBase::awaitRequest() {
  semaphores_.wait(KOV_BASE_REQUEST);
  semaphores_.reset(KOV_BASE_REQUEST);
  return record_->lastRequest;
}

void KOVMtBase::reply(std::uint32_t request) {
  record_->lastAnswered = request;
  signalReady();
}

void KOVMtBase::signalReady() { ensurePosted(semaphores_, KOV_BASE_REPLY); }

std::uint32_t KOVMtBase::get_daemonActionNumber() const {
  const std::string_view digits = get_daemonActionValue().view();
  std::uint32_t number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return number;
}

void KOVMtBase::set_daemonActionNumber(std::uint32_t number) {
  const std::string digits = std::to_string(number);
  set_daemonActionValue(KOVShFixEntry<8>(digits.data(), digits.size()));
}

const KOVLocation& KOVMtBase::get_instancePath() const { return settings_.get_dataPath(); }

KOVSharedKey KOVMtBase::adminSetKey(std::uint32_t number) const {
  return KOVSharedKey(get_instancePath() + std::to_string(number));
}

}  // namespace orn
