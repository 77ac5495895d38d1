// dsaclose: closes all open data sets.
#include "engine/datasets/data_set.h"

namespace orn {

std::uint16_t dsaclose(SystemCtlBlk& ctl, std::uint8_t& rc) {
  rc = kRcDone;
  if (ctl.accessRecord == nullptr) return rc;

  std::optional<DataSetName> created;
  for (std::unique_ptr<DataSet>& slot : ctl.accessRecord->slots) {
    // Taken out first, so that the slot is free even after an abnormal end.
    const std::unique_ptr<DataSet> dataSet = std::move(slot);
    if (dataSet == nullptr) continue;
    if (dataSet->wasCreated()) created = dataSet->name();
    if (!dataSet->close()) rc = kRcFailed;
  }

  if (created && os::syncDirectory(dataDirectoryOf(ctl.indexNumber)) != 0) {
    g_ctrace(ctl, "DS03B", eyeCatcherOf(*created), TraceLevel::Error);
    rc = kRcFailed;
  }
  return rc;
}

}  // namespace orn
