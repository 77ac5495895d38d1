// The controller of the clearing of an index.
#pragma once

#include "code/headers/admin/exclusive_controller.h"

namespace orn {

// A clear shows in the clean-up's record. It runs while the index is suspended, so it commits in
// any state and waits for no reader. `stop`, with or without an error, sets the selectors and the
// counts to 0 and then clears the files of both generations.
class KOVClearCtr final : public ExclusiveCtr {
 public:
  KOVClearCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler);

  void start() override;
  // Sets the selectors and the counts to 0 ahead of `stop`, and leaves the files. The run goes on
  // until `start` and `stop`, or `cancel`.
  void continues();

 private:
  void commit() override;
  void refuseConflicts() override;
  void concludeRun(KOVLockGuard& element) override;
  void forgetContent();
};

}  // namespace orn
