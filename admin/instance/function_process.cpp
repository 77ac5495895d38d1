// The start of a background program, and the handshake with it.
#include "code/headers/admin/function_process.h"

#include "code/headers/admin/clean_controller.h"
#include "code/headers/admin/entry_proxy.h"
#include "code/headers/admin/environment.h"
#include "code/headers/admin/process_services.h"
#include "code/headers/admin/reorg_controller.h"
#include "code/headers/admin/update_controller.h"

namespace orn {

KOVFuncProcess::~KOVFuncProcess() {
  try {
    if (claimsHandshake_) index_.abandonProc();
    if (claimsPlace_) index_.releaseBackgroundProxy();
  } catch (const KOVException&) {
    // The caller has the error that matters, and the proxy gives back the rest when it goes.
  }
}

void KOVFuncProcess::init() {
  get_controller().check();
  index_.resetProc();
  claimsHandshake_ = true;
  get_controller().check();  // another start may have gone through while we waited
  // If that run is over already, the check has cleared its mark and posted the event, which must
  // not pass for the signal of our program. The second hold of the mutex is given up at once.
  index_.resetProc();
  index_.abandonProc();
  index_.prepareBackgroundProxy();
  claimsPlace_ = true;
}

void KOVFuncProcess::start() {
  KOVProcessServices::startAsyncProcess(get_program(), environment_.get_location().get_value(),
                                        get_function(), index_.get_indexID().get_value());
  index_.waitProc();
  claimsHandshake_ = false;
  claimsPlace_ = false;
}

KOVFktCtr& KOVReorgProcess::get_controller() const { return index_.get_reorgController(); }

KOVFktCtr& KOVUpdateProcess::get_controller() const { return index_.get_updateController(); }

KOVFktCtr& KOVCleanUpProcess::get_controller() const { return index_.get_cleanController(); }

}  // namespace orn
