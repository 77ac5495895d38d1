// Starting programs, and killing the processes that the pid table names.
#include "code/headers/admin/process_services.h"

#include "code/headers/admin/shared_tables.h"
#include "platform/os/file_name.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

constexpr int kTraceClass = 63;

// The debugger that the program is to run under; empty for none.
std::string debuggerFor(const char* program) {
  const OsClEnvironmentVariableABase debugger("ORNDBGPGM");
  const OsClEnvironmentVariableABase programs("ORNDBGMOD");
  const bool chosen =
      programs.value().starts_with('*') || programs.value().find(program) != std::string::npos;
  return chosen ? debugger.value() : std::string();
}

std::unique_ptr<OsClNewProcessABase> newProcess(bool async, const std::string& path) {
  if (async) return std::make_unique<OsClNewAsyncProcess>(path);
  return std::make_unique<OsClNewSyncProcess>(path);
}

// Of the index `id`, or of every index when that is null. A thread cannot be ended safely, so the
// caller's own process is left alone.
void killRows(const char* operation, KOV_PID_PROCESS_TYPE type, const KOVIndexID* id,
              const KOVShPidEntryList& pidTable) {
  const KOVFunctionTrace trace(TraceComponent::Administration, kTraceClass, operation);
  for (const auto& cursor : pidTable.liveSlots()) {
    const KOVShPidEntry& row = pidTable.elementAt(cursor);
    if (row.get_processType() != type || (id && row.get_indexID() != *id)) continue;
    if (!row.isOfThisProcess()) KOVProcessServices::killPidEntry(row);
  }
}

}  // namespace

void KOVProcessServices::startNewProcess(bool async, const char* program, const char* a1,
                                         const char* a2, const char* a3, const char* a4,
                                         const char* a5) {
  const KOVFunctionTrace trace(TraceComponent::Administration, kTraceClass, "startProcess");
  const std::string path = os::programPath(program);
  const std::string debugger = debuggerFor(program);

  const auto process = newProcess(async, debugger.empty() ? path : debugger);
  trace.note("New process: ", process->programName());
  if (OsClEnvironmentVariableABase("ORNDBGTRC").hasValueEnabled()) process->enableTrace();
  if (!debugger.empty()) process->addArgument(path.c_str());
  for (const char* argument : {a1, a2, a3, a4, a5}) process->addArgument(argument);

  if (const int error = process->start()) raise(Error::ProcessStart, error);
}

void KOVProcessServices::killProcess(int pid) { OsClProcess(pid).kill(); }

void KOVProcessServices::killPidEntry(const KOVShPidEntry& row) { row.get_process().kill(); }

void KOVProcessServices::killAllForegrounds(KOVShTablesContainer& tables) {
  killRows("killAllForegrounds", KOV_PID_FOREGROUND, nullptr, tables.pidTable);
}

void KOVProcessServices::killForegrounds(const KOVIndexID& id, KOVShTablesContainer& tables) {
  killRows("killForegrounds", KOV_PID_FOREGROUND, &id, tables.pidTable);
}

void KOVProcessServices::killAllBackgrounds(KOVShTablesContainer& tables) {
  killRows("killAllBackgrounds", KOV_PID_BACKGROUND, nullptr, tables.pidTable);
}

void KOVProcessServices::killBackgrounds(const KOVIndexID& id, KOVShTablesContainer& tables) {
  killRows("killBackgrounds", KOV_PID_BACKGROUND, &id, tables.pidTable);
}

}  // namespace orn
