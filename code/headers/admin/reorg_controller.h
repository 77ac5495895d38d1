// The controller of an index's reorganisation.
#pragma once

#include "code/headers/admin/switching_controller.h"

namespace orn {

class KOVUpdateCtr;

// A reorganisation merges the active generations into the other primary generation; call
// `set_documentCounts` before `stop`. It may run between two passes of `update`, which then holds
// the function mutex for it.
class KOVReorgCtr final : public SwitchingCtr {
 public:
  KOVReorgCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler,
              const KOVUpdateCtr& update);

  void start() override;

 private:
  void refuseConflicts() override;
  void takeRunMutex() override;
  void waitForTargetGeneration() override;
  void advance(GenerationSelectors& selectors) const override;
  void dropOldGenerations(GenerationSelectors active) override;

  const KOVUpdateCtr& update_;
};

}  // namespace orn
