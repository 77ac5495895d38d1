// Opening, creating and closing data sets.
#include "modules/common/store/data_set_calls.h"

#include "code/eheaders/control_record.h"

namespace orn {
namespace {

// The modules keep nothing in FIX, but an access expects a well-formed one.
constexpr std::uint16_t kFixEntryLength = 4;

}  // namespace

void openDataSet(SystemCtlBlk& ctl, DataSetName name, DataSetMode mode) {
  std::uint8_t rc = 0;
  if (dsaopen(ctl, name, rc, mode) != kRcDone) raise(Error::DataSetOpen, name);
}

void createDataSet(SystemCtlBlk& ctl, DataSetName name) {
  openDataSet(ctl, name, DataSetMode::Create);
  std::uint8_t rc = 0;
  if (name.kind() == "FIX") {
    dsapctl(ctl, name, rc, {{control::kEntryLength, kFixEntryLength}});
  } else {
    dsapctl(ctl, name, rc);
  }
  checkWritten(rc, name);
}

void closeDataSets(SystemCtlBlk& ctl) {
  std::uint8_t rc = 0;
  if (dsaclose(ctl, rc) != kRcDone) raise(Error::DataSetClose);
}

}  // namespace orn
