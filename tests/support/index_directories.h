// The least that the engine needs around it: the directories of one index, found by its number.
#pragma once

#include "code/headers/admin/master_entry.h"
#include "tests/support/basics.h"

namespace orn::test {

// Stands in for the master cache of the whole process, so there is one at a time.
class IndexDirectories {
 public:
  static constexpr std::uint16_t kNumber = 1;

  IndexDirectories() {
    KOVShMtEntry entry;
    entry.set_dataPath(data.location());
    entry.set_workPath(work.location());
    cache_.init(KOV_ACCESS_CREATE);
    cache_.add(entry);
    KOVMtEntryAccess::set_table(cache_);
  }
  ~IndexDirectories() { KOVMtEntryAccess::forget_table(cache_); }

  const TempDirectory data;
  const TempDirectory work;

 private:
  const TempDirectory shared_;  // the lock file of the shared objects is no file of the index
  MasterCache cache_{KOVSharedKey(shared_.path(), 'C'), 1};
};

}  // namespace orn::test
