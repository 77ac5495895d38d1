// Makes the common work area of a run.
#include "code/eheaders/common_work_area.h"

#include "code/eheaders/access_record.h"
#include "code/eheaders/system_control_block.h"

namespace orn {
namespace {

// Makes the CommonWorkArea in the run's table and ties it to the control block, whose access
// record must already exist because its stamp checks are switched off here. When there is no
// storage, the control block and the access record stay unchanged.
bool allocateWorkArea(const CollectionContext& context) {
  auto* area = context.table.make<CommonWorkArea>(KovAllocationType::Run);
  if (area == nullptr) return false;
  area->accessRecord = context.scb.accessRecord.get();
  area->accessRecord->checksStamps = false;
  context.scb.commonWorkArea = area;
  return true;
}

}  // namespace

std::uint32_t allocBuildCWA(const CollectionContext& context, Pavseqrb& result) {
  if (allocateWorkArea(context)) return 0;
  result.fail("BIS01");
  return kStepOutOfStorage;
}

char allocReorgCWA(const CollectionContext& context, Pavseqrb& result) {
  if (!allocateWorkArea(context)) {
    result.fail("RIS12", kStepOutOfStorage);
    return kReorgTerminated;
  }
  // Set only once the area exists, so a start that fails with RIS12 leaves both flags alone.
  context.scb.accessRecord->hasCox = true;
  context.scb.accessRecord->hasCanAndFix = true;
  return kReorgInitialised;
}

}  // namespace orn
