// One process's view of everything that the processes of an instance share.
#pragma once

#include "code/headers/admin/admin_entry.h"
#include "code/headers/admin/master_base.h"
#include "code/headers/admin/master_file.h"
#include "code/headers/admin/pid_table.h"

namespace orn {

// The tables are changed and walked under the master mutex, which is `masterBase`.
class KOVShTablesContainer {
 public:
  explicit KOVShTablesContainer(const KOVSettings& settings);

  // The start of an instance creates all five (1101, 1102); everyone else attaches (1100) and gets
  // the capacities they were created with.
  void init(KOVProxySrvAccessMode mode);
  bool isInitialized() const { return initialized_; }
  void closeBaseSem() { masterBase.closeBaseSem(); }

  MasterCache masterCache;
  KOVShSeq<KOVShAtEntry, KOVIndexID> adminTable;
  MasterFileIndex fileIndex;
  KOVShPidEntryList pidTable;
  KOVMtBase masterBase;

 private:
  const KOVSettings& settings_;
  bool initialized_ = false;
};

}  // namespace orn
