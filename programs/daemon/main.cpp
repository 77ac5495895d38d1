// ornqzdem, the daemon: keeps the shared objects of an instance alive, and answers its mailbox.
//
// Its starter and its requesters hold the master mutex while they wait for it, so it never takes
// that mutex: it acts under theirs.
#include <cstdio>
#include <list>

#include "code/headers/admin/settings.h"
#include "code/headers/admin/shared_tables.h"
#include "code/headers/runtime/index_semaphores.h"
#include "platform/services/trace.h"
#include "programs/log.h"

namespace orn {
namespace {

class Daemon {
 public:
  explicit Daemon(const KOVSettings& settings) : tables_(settings), base_(tables_.masterBase) {}

  void run() {
    // A daemon whose starter was killed may come up late, and meet the tables of the next start.
    base_.init(KOV_ACCESS_ATTACH);
    if (!base_.takeChargeAsDaemon()) return;
    tables_.init(KOV_ACCESS_ATTACH);
    base_.signalReady();
    serve();
  }

 private:
  void serve() {
    for (KOV_DAEMON_ACTION action = KOV_DAEMON_PING; action != KOV_DAEMON_STOP;) {
      const std::uint32_t request = base_.awaitRequest();
      action = base_.get_daemonAction();
      if (action == KOV_DAEMON_ADD_AT) addAdminSlots(base_.get_daemonActionNumber());
      base_.reply(request);
    }
  }

  void addAdminSlots(std::uint32_t count) {
    try {
      for (; count > 0; --count) addAdminSlot();
    } catch (...) {
      base_.set_daemonActionNumber(currentError().getServerRC());
      base_.set_daemonAction(KOV_DAEMON_ERROR);
    }
  }

  // Slots are never removed, so the new one is the last. Its semaphores exist before it does.
  void addAdminSlot() {
    KOVAtOSSemElement& semaphores = adminSets_.emplace_back();
    const ScopeFailure dropSet([this] { adminSets_.pop_back(); });
    const std::uint32_t number = tables_.adminTable.numberOfElements() + 1;
    KOVAtElementSemHandler(semaphores).create(base_.adminSetKey(number));
    if (!tables_.adminTable.add(KOVShAtEntry())) raise(Error::SegmentAllocate);
  }

  KOVShTablesContainer tables_;
  KOVMtBase& base_;
  std::list<KOVAtOSSemElement> adminSets_;
};

void runDaemon(const OsClFilename& settingsFile, std::string_view instance) {
  sendOutputToLog(KOVLocation(instance));
  const KOVLocation directory(settingsFile.path().empty() ? instance : settingsFile.path());
  KOVSettings settings(directory, std::string(settingsFile.fileName()).c_str(), true);
  settings.init();
  Daemon(settings).run();
}

}  // namespace
}  // namespace orn

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: ornqzdem SETTINGS-FILE INSTANCE (run by the start of an instance)\n",
               stderr);
    return 2;
  }
  try {
    orn::KOVTrace::init();
    orn::runDaemon(orn::OsClFilename(argv[1]), argv[2]);
    return 0;
  } catch (const std::exception& error) {
    orn::logLine("ornqzdem", error.what());
    return 1;
  }
}
