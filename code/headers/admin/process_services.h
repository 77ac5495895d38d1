// Starting the instance's programs, and killing the processes that the pid table names.
#pragma once

namespace orn {

class KOVIndexID;
class KOVShPidEntry;
class KOVShTablesContainer;

struct KOVProcessServices {
  // `program` is one of the installation's; null arguments are left out. Raises 1129.
  //
  // When ORNDBGMOD contains the program's name or starts with '*', the file that ORNDBGPGM names is
  // run instead, with the program's path as its first argument. ORNDBGTRC shows the command line.
  static void startNewProcess(bool async, const char* program, const char* a1, const char* a2,
                              const char* a3, const char* a4, const char* a5);
  // Returns once the program runs.
  static void startAsyncProcess(const char* program, const char* a1 = nullptr,
                                const char* a2 = nullptr, const char* a3 = nullptr,
                                const char* a4 = nullptr, const char* a5 = nullptr) {
    startNewProcess(true, program, a1, a2, a3, a4, a5);
  }
  // Returns once it has ended.
  static void startSyncProcess(const char* program, const char* a1 = nullptr,
                               const char* a2 = nullptr, const char* a3 = nullptr,
                               const char* a4 = nullptr, const char* a5 = nullptr) {
    startNewProcess(false, program, a1, a2, a3, a4, a5);
  }

  static void killProcess(int pid);
  // Reaches only the process that wrote the row, never a later one with its id.
  static void killPidEntry(const KOVShPidEntry& row);

  // Under the master mutex. They change no row, and spare the calling process.
  static void killAllForegrounds(KOVShTablesContainer& tables);
  static void killForegrounds(const KOVIndexID& id, KOVShTablesContainer& tables);
  static void killAllBackgrounds(KOVShTablesContainer& tables);
  static void killBackgrounds(const KOVIndexID& id, KOVShTablesContainer& tables);
};

}  // namespace orn
