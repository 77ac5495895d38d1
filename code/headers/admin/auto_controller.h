// The controller of the automatic machine that runs an index's periodic functions.
#pragma once

#include "code/headers/admin/exclusive_controller.h"

namespace orn {

// An index has one automatic machine at a time. It excludes no other function.
class KOVAutoCtr final : public ExclusiveCtr {
 public:
  KOVAutoCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler);

  // Anybody may ask the machine to stop, at any time. Only the next `start` forgets the request.
  void set_stop();
  bool isStop() const { return committedInfo().get_auto().machine.get_stop() != 0; }

 private:
  void refuseConflicts() override;
  void markStarted() override;
};

}  // namespace orn
