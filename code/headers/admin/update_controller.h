// The controller of an index's update.
#pragma once

#include "code/headers/admin/switching_controller.h"

namespace orn {

// The first update of an index makes primary generation 1; every later one makes the secondary
// generation that is not active. A run may have several passes under one hold of the mutex:
//
//   start, continues, start, continues, ..., cancel
class KOVUpdateCtr final : public SwitchingCtr {
 public:
  KOVUpdateCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler);

  // The document counts start as the index has them.
  void start() override;
  int isReady() const override;

  // Ends a pass with the switch of generations. The run goes on until `start` begins the next pass
  // or `cancel` ends it, which undoes nothing. A failure ends the run.
  void continues();

  KOVTime get_lastStopTime() const { return committedRecord().get_lastStop(); }

 private:
  void refuseConflicts() override;
  void markStarted() override;
  void markIdle() override;
  void restoreRecord() override;
  void waitForTargetGeneration() override;
  void advance(GenerationSelectors& selectors) const override;
  void dropOldGenerations(GenerationSelectors active) override;
};

}  // namespace orn
