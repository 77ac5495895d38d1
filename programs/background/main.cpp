// ornqzbck, the background program: runs one update, reorganisation or clean-up of one index.
//
// Its starter has reserved a place for it in the pid table, and waits until it has begun its run.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "code/headers/admin/clean_controller.h"
#include "code/headers/admin/entry_proxy.h"
#include "code/headers/admin/environment.h"
#include "code/headers/admin/reorg_controller.h"
#include "code/headers/admin/update_controller.h"
#include "code/headers/indexing/index_factory.h"
#include "code/headers/indexing/index_interface.h"
#include "code/headers/runtime/signal_handling.h"
#include "indexing/function_support.h"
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

struct Function {
  std::string_view name;
  void (*perform)(KOVIndexInterface&);
  ExclusiveCtr& (*controller)(KOVIndexCatalogEntryProxy&);
};

constexpr Function kFunctions[] = {
    {"UPDATE", update, [](auto& index) -> ExclusiveCtr& { return index.get_updateController(); }},
    {"REORG", [](auto& index) { index.forcedReorg(); },
     [](auto& index) -> ExclusiveCtr& { return index.get_reorgController(); }},
    {"CLEANUP", [](auto& index) { index.forcedCleanUp(); },
     [](auto& index) -> ExclusiveCtr& { return index.get_cleanController(); }},
};

const Function* functionNamed(std::string_view name) {
  const auto* found = std::ranges::find(kFunctions, name, &Function::name);
  return found == std::end(kFunctions) ? nullptr : found;
}

// The starter has gone by now, and learns the outcome from the function's record. A run puts its
// own failure there, but not that of its start or of its very end.
void performAndRecordFailure(const Function& function, KOVIndexInterface& index) {
  ExclusiveCtr& controller = function.controller(*index.get_pCEP());
  try {
    function.perform(index);
  } catch (const KOVException& error) {
    if (!isRefusal(error.code()) && !controller.isInError()) {
      windUp([&] { controller.stopWithError(KOVReason(error.code())); });
    }
    throw;
  }
}

void run(const KOVLocation& instance, const Function& function, const KOVIndexID& id) {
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
  index->get_pCEP()->releaseProcOnceRunning();
  performAndRecordFailure(function, *index);
}

}  // namespace
}  // namespace orn

int main(int argc, char** argv) {
  using namespace orn;
  const Function* function = argc == 4 ? functionNamed(argv[2]) : nullptr;
  if (function == nullptr) {
    std::fputs("usage: ornqzbck INSTANCE UPDATE|REORG|CLEANUP INDEX (run by the server)\n", stderr);
    return kMisused;
  }
  try {
    const KOVLocation instance(argv[1]);
    sendOutputToLog(instance);
    run(instance, *function, KOVIndexID(argv[3]));
    return 0;
  } catch (...) {
    logLine("ornqzbck",
            std::string(argv[2]) + " of " + argv[3] + " failed: " + currentError().what());
    return kFailed;
  }
}
