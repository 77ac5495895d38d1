// The controller of an index's clean-up.
#pragma once

#include "code/headers/admin/exclusive_controller.h"

namespace orn {

// A clean-up only reads the active generations, and schedules the deletion of vanished documents.
class KOVCleanCtr final : public ExclusiveCtr {
 public:
  KOVCleanCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler);

 private:
  void refuseConflicts() override;
};

}  // namespace orn
