// ornqzbck, the background program: runs one update, reorganisation or clean-up of one index.
//
// Its starter has reserved a place for it in the pid table, and waits until it has opened the
// index.
#include <cstdio>
#include <string_view>

#include "code/headers/admin/entry_proxy.h"
#include "code/headers/admin/environment.h"
#include "code/headers/indexing/index_factory.h"
#include "code/headers/indexing/index_interface.h"
#include "code/headers/runtime/signal_handling.h"
#include "modules/modules.h"
#include "platform/services/scope_guard.h"
#include "programs/log.h"

namespace orn {
namespace {

constexpr int kFailed = 1;
constexpr int kMisused = 2;

void update(KOVIndexInterface& index) {
  KOVUpdateCtr& controller = index.get_pCEP()->get_updateController();
  for (bool more = true; more;) more = index.updateIndex(controller);
}

using Function = void (*)(KOVIndexInterface&);

Function functionNamed(std::string_view name) {
  if (name == "UPDATE") return update;
  if (name == "REORG") return [](KOVIndexInterface& index) { index.forcedReorg(); };
  if (name == "CLEANUP") return [](KOVIndexInterface& index) { index.forcedCleanUp(); };
  return nullptr;
}

void run(const KOVLocation& instance, Function function, const KOVIndexID& id) {
  registerIndexModules();
  KOVQZEnvironment& environment = KOVQZEnvironment::instance(instance);
  const ScopeExit detach(KOVQZEnvironment::deleteInstance);
  environment.init();

  KOVQZIntHandlerWrapper signals;
  signals.init();
  signals.reg(environment);
  signals.set_userFunction(
      [](int signal) { logLine("ornqzbck", "ended by signal " + std::to_string(signal)); });

  const auto index = KOVIndexFactory::createIndex(environment, id, KOV_BACKGROUND);
  index->get_pCEP()->releaseProc();
  function(*index);
}

}  // namespace
}  // namespace orn

int main(int argc, char** argv) {
  using namespace orn;
  const Function function = argc == 4 ? functionNamed(argv[2]) : nullptr;
  if (function == nullptr) {
    std::fputs("usage: ornqzbck INSTANCE UPDATE|REORG|CLEANUP INDEX (run by the server)\n", stderr);
    return kMisused;
  }
  try {
    const KOVLocation instance(argv[1]);
    sendOutputToLog(instance);
    run(instance, function, KOVIndexID(argv[3]));
    return 0;
  } catch (...) {
    logLine("ornqzbck",
            std::string(argv[2]) + " of " + argv[3] + " failed: " + currentError().what());
    return kFailed;
  }
}
