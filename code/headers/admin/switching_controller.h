// What the update and the reorganisation share: they write a new generation and switch to it.
#pragma once

#include "code/headers/admin/exclusive_controller.h"

namespace orn {

// The run writes the generation that is not active, so `start` and `check` wait until the last
// search has left it. A run that ends well commits the new selectors, waits for the searches that
// still read the old generations, and drops their files. Searches go on all the while.
class SwitchingCtr : public ExclusiveCtr {
 public:
  void check() override;

  // The counts that the switch writes. When both are 0, the index is left without any generation.
  void set_documentCounts(std::uint32_t primary, std::uint32_t secondary);

  // Refuses new searches with 1029 until the switch or the end of the run, and waits for those
  // under way. Raises 1052 when somebody else holds the resource.
  void lockResource();

 protected:
  SwitchingCtr(KOVQZEnvironment& environment, KOVAtElementHandler& handler, IndexFunction function,
               const char* name);

  virtual void waitForTargetGeneration() = 0;
  // The primary and secondary selectors after a run that left documents.
  virtual void advance(GenerationSelectors& selectors) const = 0;
  virtual void dropOldGenerations(GenerationSelectors active) = 0;

  void concludeRun(KOVLockGuard& element) override;
  void releaseMutexes() override;

  // Commits the working copy with the next selectors and the counts.
  void switchGenerations();
  // Lets go of the element lock meanwhile, and comes back with a fresh working copy.
  void retireOldGenerations(KOVLockGuard& element);

  void waitForPrimary(KOVActiveDB generation);
  void waitForSecondary(KOVActiveDB generation);
  // Each waits for the readers of the generations other than `active`, and drops them.
  void dropPrimariesExcept(KOVActiveDB active);
  void dropSecondariesExcept(KOVActiveDB active);

 private:
  GenerationSelectors nextSelectors() const;
  void releaseResource();

  std::uint32_t primaryCount_ = 0;
  std::uint32_t secondaryCount_ = 0;
  bool holdsResource_ = false;
};

}  // namespace orn
