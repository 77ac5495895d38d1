// Bringing an instance up and down.
#include "code/headers/admin/daemon.h"

#include <cstdio>

#include "code/headers/admin/process_services.h"
#include "code/headers/admin/settings.h"
#include "code/headers/admin/shared_tables.h"
#include "platform/os/clock.h"

namespace orn {
namespace {

constexpr char kDaemonProgram[] = "ornqzdem.exe";
constexpr unsigned kStopPauseSeconds = 3;
constexpr std::chrono::seconds kDaemonExitLimit(10);
constexpr std::chrono::seconds kStragglerLimit(1);

KOVShMtEntry instanceEntry(const KOVSettings& settings) {
  KOVShMtEntry entry;
  entry.set_indexID(KOVIndexID(kMasterIndexName));
  entry.set_dataPath(settings.get_dataPath());
  entry.set_workPath(settings.get_workPath());
  entry.set_accessCounter(1);  // so that it is never replaced
  return entry;
}

void printPendingProxiesHint() {
  std::puts("==================================");
  std::puts("Are there pending proxies ???     ");
  std::puts("Wait some seconds and try again!  ");
  std::puts("==================================");
  std::fflush(stdout);
}

}  // namespace

KOVDaemon::KOVDaemon(const KOVSettings& settings) : settings_(settings) {}

KOVDaemon::~KOVDaemon() = default;

void KOVDaemon::init() {
  if (!tables_) tables_ = std::make_unique<KOVShTablesContainer>(settings_);
  tables_->masterBase.accessMasterSem();
}

bool KOVDaemon::isRunning() {
  init();
  try {
    const KOVLockGuard master(tables_->masterBase, kPropagate);
    if (!KOVSharedMemory::isAccessable(settings_.get_masterBaseKey())) return false;
    if (!tables_->isInitialized()) tables_->init(KOV_ACCESS_ATTACH);
    tables_->masterBase.askDaemon(KOV_DAEMON_PING);
    return true;
  } catch (const KOVException&) {
    // Our handles must not keep the remains of a dead instance in the way of the next start.
    tables_.reset();
    return false;
  }
}

void KOVDaemon::start(int& running) {
  running = 0;
  KOVMtBase mutexOnly(settings_);  // outlasts the tables that `isRunning` may let go of
  mutexOnly.accessMasterSem();
  const KOVLockGuard master(mutexOnly, kPropagate);
  if (isRunning()) {
    running = 1;
    return;
  }
  createTables();
  loadCatalog();
  startDaemonProgram();
}

// The daemon of a starter that was killed may hold on to some of them for a moment.
void KOVDaemon::createTables() {
  os::removeAbandonedSharedObjects();
  if (os::waitUntil(kStragglerLimit, [this] { return tryToCreateTables(); })) return;
  printPendingProxiesHint();
  raise(Error::DaemonTables);
}

bool KOVDaemon::tryToCreateTables() {
  init();
  try {
    tables_->init(KOV_ACCESS_CREATE);
    return true;
  } catch (const KOVException&) {
    tables_.reset();
    return false;
  }
}

void KOVDaemon::loadCatalog() {
  KOVMtFile file(settings_.get_dataPath(), kMasterFileName);
  const KOVShMtHeaderEntry header = file.readHeader();
  header.check();  // first, so that a file of another version is never rewritten
  file.compress();

  if (!tables_->masterCache.add(instanceEntry(settings_))) raise(Error::DaemonCache);
  file.forEachEntry([&](const KOVShMtEntry& entry, std::int32_t offset) {
    // An index that finds no room in the cache is loaded when it is first used.
    if (file.isValid() && entry.get_lastAccessTime() == header.get_time()) {
      tables_->masterCache.add(entry);
    }
    tables_->fileIndex.add(KOVShMtFileIndexEntry(entry.get_indexID(), offset, file.isValid()));
  });
}

void KOVDaemon::startDaemonProgram() {
  KOVBaseSemHandler& mailbox = tables_->masterBase.get_semHandler();
  mailbox.reset(KOV_BASE_REPLY);
  tables_->masterBase.inviteDaemon();
  KOVProcessServices::startAsyncProcess(kDaemonProgram,
                                        settings_.get_settingsFileName().text().c_str(),
                                        settings_.get_location().get_value());
  mailbox.wait(KOV_BASE_REPLY);
}

void KOVDaemon::stop() {
  init();
  try {
    markStopping();
    osSleepSeconds(kStopPauseSeconds);
    killBackgrounds();
    osSleepSeconds(kStopPauseSeconds);
    endDaemonProgram();
  } catch (const KOVException&) {
    // The instance was not running, or its daemon had died: there is no more that we could do.
  }
  tables_->masterBase.closeMasterSem();
  tables_->masterBase.removeMasterSem();
  tables_.reset();
}

void KOVDaemon::markStopping() {
  const KOVLockGuard master(tables_->masterBase, kPropagate);
  if (!tables_->isInitialized()) tables_->init(KOV_ACCESS_ATTACH);
  for (const auto& cursor : tables_->masterCache.liveSlots()) {
    tables_->masterCache.elementAt(cursor).set_indexStatus(KOVSTOPPING);
  }
}

void KOVDaemon::killBackgrounds() {
  const KOVLockGuard master(tables_->masterBase, kPropagate);
  KOVProcessServices::killAllBackgrounds(*tables_);
}

// The semaphore sets of the admin slots need no removing: they go with the daemon's handles.
void KOVDaemon::endDaemonProgram() {
  KOVMtBase& base = tables_->masterBase;
  const KOVLockGuard master(base, kPropagate);
  base.askDaemon(KOV_DAEMON_STOP);
  // It holds the tables until it is gone, and a start right after this one would trip over them.
  os::waitUntil(kDaemonExitLimit, [&] { return !base.get_daemon().isAlive(); });
  base.closeBaseSem();
}

}  // namespace orn
