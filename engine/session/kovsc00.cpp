// Signing on and off.
#include "code/eheaders/messages.h"
#include "code/eheaders/session_control_block.h"
#include "code/eheaders/session_data.h"
#include "code/eheaders/system_control_block.h"
#include "code/headers/admin/index_module.h"
#include "engine/session/request_handlers.h"
#include "platform/services/scope_guard.h"

namespace orn {
namespace {

// Signing on creates the session and opens its pools; signing off lets the other modules finish,
// then closes and ends the pools and drops the session. kovsc00 chooses by the caller's identity:
// a null pointer means signing off.
constexpr int kModuleSignOffValue = 32;

void signOn(SystemCtlBlk& scb, const CallerIdentity& caller) {
  scb.session = std::make_unique<KOVSESCB>(caller.userNode, caller.userName);
  // Drops the new session on each way out before dismiss(), so a failed sign-on does not block the
  // next one.
  ScopeExit undo([&] { scb.session.reset(); });

  dpools(scb, PoolOperation::Start);
  const Severity outcome{dpools(scb, PoolOperation::Open)};
  if (outcome >= Severity::Error) {
    kovputMsg(scb, "KOVSC00", "SC001", Severity::Error,
              {MessageInsert::characters(caller.userNode)});
    dpools(scb, PoolOperation::Close);
    return;
  }
  // An outcome below an error still signs on, and is passed to the caller as the return code.
  scb.requestArea->setReturnCode(outcome);
  undo.dismiss();
}

void signOff(SystemCtlBlk& scb) {
  // Declared first so that it runs last: the session must last through the steps below, even if
  // one throws.
  const ScopeExit endSession([&] { scb.session.reset(); });
  kovac00(scb);
  if (const WordIndexModule* module = indexModules().word) {
    module->kovsr00(scb);
    module->kovbr00(scb, "SOFF", kModuleSignOffValue);
  }
  dpools(scb, PoolOperation::Close);
  dpools(scb, PoolOperation::End);
}

}  // namespace

void kovsc00(SystemCtlBlk& scb, const CallerIdentity* caller) {
  if (caller == nullptr) return signOff(scb);
  signOn(scb, *caller);
}

}  // namespace orn
