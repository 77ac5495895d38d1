// A caller's view of the run state of one function.
#include "code/headers/admin/function_status.h"

namespace orn {

void KOVFunctionStatus::disable() {
  record_->disable();
  changes_ |= kEnabledChanged;
}

void KOVFunctionStatus::enable() {
  record_->enable();
  changes_ |= kEnabledChanged;
}

void KOVFunctionStatus::resetError() {
  record_->clearError();
  changes_ |= kErrorReset;
}

bool KOVFunctionStatus::applyChanges(KOVAtCtr& target) const {
  if ((changes_ & kEnabledChanged) != 0) target.set_enabled(record_->get_enabled());
  if ((changes_ & kErrorReset) != 0) {
    target.set_inError(record_->get_inError());
    target.set_reason(record_->get_reason());
  }
  return changes_ != 0;
}

}  // namespace orn
