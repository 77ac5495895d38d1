// Bringing a test's instance up and down.
#include "tests/support/instance.h"

#include <sys/prctl.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "code/headers/admin/daemon.h"
#include "code/headers/admin/index_list.h"
#include "code/headers/admin/instance_layout.h"
#include "code/headers/admin/process_services.h"
#include "code/headers/indexing/index_factory.h"
#include "code/headers/indexing/index_file_service.h"

namespace orn::test {
namespace {

KOVSettings layOut(const KOVLocation& location, std::string_view daemonSettings) {
  layOutInstance(location);
  // Appending keeps what the file already holds. The temporary stream closes at the end of this
  // statement, so the lines are in the file before init() below.
  std::ofstream(location + kSettingsFileName, std::ios::app) << daemonSettings << '\n';
  KOVSettings settings(location, true);
  settings.init();
  return settings;
}

// Undoes a shortened time scale for a scope, so that starting and killing keep their full waiting
// times even when the caller has ShortPauses in force.
struct RealTime : ScopedVariable {
  RealTime() : ScopedVariable("ORN_TIME_SCALE", "1") {}
};

}  // namespace

// The members are set up in the order of their declaration: the directory, the settings laid out
// in it, the modules to put back, and last the undertaker. It is forked before start(), so it
// knows the directory and settings but has no attached environment.
TestInstance::TestInstance(std::string_view daemonSettings, const IndexModules& modules)
    : settings_(layOut(location(), daemonSettings)),
      modulesBefore_(indexModules()),
      // The daemon is nobody's child, so someone has to end it when the test dies.
      undertaker_([this](Peer& test) {
        // Takes back the death signal that runChild has set, because this child has to outlive the
        // test.
        prctl(PR_SET_PDEATHSIG, 0);
        // An interrupt from the terminal reaches the whole process group, and the undertaker must
        // survive it to clean up.
        std::signal(SIGINT, SIG_IGN);
        // Nobody notifies this child, so the wait ends only when the test process is gone. In an
        // orderly end the destructor has stopped the instance already, and the undertaker is
        // killed while still waiting here.
        test.await();
        killProcesses();
        std::filesystem::remove_all(directory_.path());
      }) {
  registerIndexModules(modules);
  start();
}

TestInstance::~TestInstance() {
  // The processes are stopped while the instance's own modules are still registered; the former
  // ones come back after that.
  kill();
  registerIndexModules(modulesBefore_);
}

KOVQZEnvironment& TestInstance::environment() const {
  return KOVQZEnvironment::instance(location(), kSettingsFileName);
}

void TestInstance::start() {
  const RealTime realTime;
  settings_.init();
  int running = 0;
  KOVDaemon(settings_).start(running);
  // Attaches only after the daemon has been started.
  KOVQZEnvironment::instance(location()).init();
}

void TestInstance::kill() {
  // This process lets go of the instance first. It must have no index open, or the killing that
  // follows could hit the test itself.
  KOVQZEnvironment::deleteInstance();
  killProcesses();
}

void TestInstance::restart() {
  kill();
  start();
}

// Without the master mutex, which one of the victims may hold.
void TestInstance::killProcesses() const {
  const RealTime realTime;
  KOVShTablesContainer shared(settings_);
  // If the shared tables cannot be attached, there is no list of processes to work from, so this
  // returns quietly. That lets the destructor run after a test has called kill() itself.
  if (errorOf([&] { shared.init(KOV_ACCESS_ATTACH); }) != 0) return;
  KOVProcessServices::killAllForegrounds(shared);
  KOVProcessServices::killAllBackgrounds(shared);
  shared.masterBase.get_daemon().kill();
}

// Only fills in the description and creates nothing. For the name "a" the data path is a/data/
// below the instance directory.
KOVIndexInfo TestInstance::infoFor(std::string_view name, KOVIndexType type) const {
  KOVIndexInfo info{KOVIndexID(name)};
  info.set_indexType(type);
  info.set_dataPath(KOVLocation(directory_ / name + "/data/"));
  info.set_workPath(KOVLocation(directory_ / name + "/scratch/"));
  return info;
}

KOVIndexInfo TestInstance::createIndex(std::string_view name, KOVIndexType type) const {
  const KOVIndexInfo info = infoFor(name, type);
  createIndex(info);
  return info;
}

void TestInstance::createIndex(const KOVIndexInfo& info, const KOVLibraryInfo& library) const {
  catalog().createIndex(info, library, *KOVIndexFactory::getIndexFileService(environment(), info));
}

void TestInstance::deleteIndex(std::string_view name) const {
  const KOVIndexID id(name);
  const auto files = KOVIndexFactory::getIndexFileService(environment(), id);
  // Made only after the file service has been fetched, so the shortened scale covers the deletion
  // and nothing before it.
  const ShortPauses shortPauses;
  catalog().deleteIndex(id, *files);
}

std::unique_ptr<KOVIndexCatalogEntryProxy> TestInstance::open(std::string_view name,
                                                              KOV_PROCESS_TYPE type) const {
  std::int32_t rc = 0;
  auto proxy = catalog().get_entry(KOVIndexID(name), rc, type);
  // The full cache is checked first; a missing proxy alone would otherwise be reported as an index
  // that does not exist.
  if (rc == KOVIndexCatalog::kCacheFull) raise(Error::MasterCacheFull);
  if (!proxy) raise(Error::IndexNotFound);
  return proxy;
}

std::vector<std::string> TestInstance::indexNames() const {
  KOVIndexList list;
  environment().listIndexes(list);
  std::vector<std::string> names;
  for (const KOVIndexListEntry& index : list.entries()) names.push_back(index.str());
  return names;
}

}  // namespace orn::test
