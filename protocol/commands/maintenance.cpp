// The commands that clear, start, suspend, resume and delete. None of them writes a reply.
#include "platform/services/trace.h"
#include "protocol/commands/index_command.h"

namespace orn {

// Carries out the commands that change an index, mostly with a single call each. Clearing,
// cleaning up and reorganizing open the index, while suspending, resuming and setting a function's
// status go through its administration data, and deleting needs only its name. None returns a
// result, so a failure has to leave as an exception.
void KOVCmdClearIndex::traceName(const KOVFunctionTrace& trace, std::string_view name) const {
  trace.note("indexName = ", name);
}

void KOVCmdClearIndex::run(const Request& request) { openIndex(request)->clear(); }

void KOVCmdClearIndexQueue::run(const Request& request) {
  openIndex(request)->clearScheduledDocuments();
}

void KOVCmdCleanUpIndex::run(const Request& request) { openIndex(request)->cleanUp(); }

void KOVCmdReorgIndex::run(const Request& request) { openIndex(request)->reorg(); }

void KOVCmdDeleteIndex::run(const Request& request) {
  KOVIndexInterface::deletePhysical(environment(), request.index);
}

void KOVCmdResumeIndex::run(const Request& request) {
  KOVAdministration(environment(), request.index).resume();
}

void KOVCmdSuspendIndex::run(const Request& request) {
  const KOVDsCharItem item(request.in);
  // An empty item has no first byte to take the mode from, so it is refused before front() is
  // called.
  if (item.view().empty()) raise(Error::BadRequest);
  const auto mode = static_cast<SuspendMode>(item.view().front());

  KOVAdministration index(environment(), request.index);
  // Any other mode leaves the index as it is, and the command still ends with 0.
  if (mode == SuspendMode::Completely) index.suspend();
  if (mode == SuspendMode::QueriesOnly) index.suspendReadOnly();
}

void KOVCmdSetIndexFunctionStatus::run(const Request& request) {
  // Both arguments are read before the snapshot is taken, so a request that cannot be read fails
  // without touching the index.
  const KOVEnumFctCode code = readFunctionCode(request.in);
  const auto action = static_cast<FunctionAction>(KOVDsUShortItem(request.in).value);

  IndexSnapshot index(environment(), request.index);
  KOVFunctionStatus& function = *index.get_functionStatus(code);
  if (action == FunctionAction::Enable) function.enable();
  if (action == FunctionAction::Disable) function.disable();
  if (action == FunctionAction::ResetError) function.resetError();
  // This comes last because `function` is a reference into what `index` gives out: the change has
  // to be made before set() is called.
  index.set();
}

void KOVCmdDeleteIndexingMessages::run(const Request& request) {
  openIndex(request)->delIndexingMSGS();
}

}  // namespace orn
