// Semaphore sets of indexes that a process keeps open between two uses.
#include "code/headers/admin/semaphore_set_pool.h"

namespace orn {

std::unique_ptr<KOVAtOSSemElement> SemaphoreSetPool::take(std::uint32_t slot) {
  const std::lock_guard lock(mutex_);
  if (slot >= bySlot_.size() || bySlot_[slot].empty()) return nullptr;
  auto set = std::move(bySlot_[slot].back());
  bySlot_[slot].pop_back();
  return set;
}

void SemaphoreSetPool::keep(std::uint32_t slot, std::unique_ptr<KOVAtOSSemElement> set) {
  const std::lock_guard lock(mutex_);
  if (slot >= bySlot_.size()) bySlot_.resize(slot + 1);
  bySlot_[slot].push_back(std::move(set));
}

}  // namespace orn
