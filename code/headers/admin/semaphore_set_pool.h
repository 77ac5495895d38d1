// Semaphore sets of indexes that a process keeps open between two uses.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "code/headers/runtime/index_semaphores.h"

namespace orn {

// Opening a set costs as much as a whole search, so the next user of an admin slot gets the handles
// of the last. A set belongs to the slot, whichever index is in it. For all threads of a process.
class SemaphoreSetPool {
 public:
  // Null when none is kept for the slot.
  std::unique_ptr<KOVAtOSSemElement> take(std::uint32_t slot);
  // The set is open, and nothing is held or counted through it.
  void keep(std::uint32_t slot, std::unique_ptr<KOVAtOSSemElement> set);

 private:
  std::mutex mutex_;
  std::vector<std::vector<std::unique_ptr<KOVAtOSSemElement>>> bySlot_;
};

}  // namespace orn
