// The master mutex, as the operations of the catalog take it.
#pragma once

#include "code/headers/admin/index_catalog.h"

namespace orn {

// Its holder finds the tables in order, even if the last one died in the middle of a change.
class KOVIndexCatalog::Lock {
 public:
  explicit Lock(KOVIndexCatalog& catalog) : guard_(catalog.tables_.masterBase, kPropagate) {
    const KOVMtBase& base = catalog.tables_.masterBase;
    if (base.needsRepair() && base.count() == 1) [[unlikely]] {
      catalog.repairTables();
    }
  }

 private:
  KOVLockGuard guard_;
};

}  // namespace orn
