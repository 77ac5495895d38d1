// The data-set functions report by a return code; the modules raise instead.
#pragma once

#include <cstdint>
#include <string_view>

#include "code/eheaders/data_sets.h"
#include "platform/services/errors.h"

namespace orn {

[[noreturn]] inline void raiseDamaged(DataSetName name) { raise(Error::FileRead, name); }

inline void checkRead(std::uint8_t rc, DataSetName name) {
  if (rc >= kRcFailed) raiseDamaged(name);
}

inline void checkWritten(std::uint8_t rc, DataSetName name) {
  if (rc != kRcDone) raise(Error::FileWrite, name);
}

void openDataSet(SystemCtlBlk& ctl, DataSetName name, DataSetMode mode);
// Leaves the data set open for writing, behind its control record.
void createDataSet(SystemCtlBlk& ctl, DataSetName name);
// On return everything that was written is on disk.
void closeDataSets(SystemCtlBlk& ctl);

}  // namespace orn
