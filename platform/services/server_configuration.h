// How a server is set up to take clients.
#pragma once

#include <cstdint>

namespace orn {

enum class CommunicationType : std::uint32_t { None = 0, LocalSocket = 1 };

// Fit for shared memory.
class KOVCfgEntry {
 public:
  KOVCfgEntry() = default;
  KOVCfgEntry(std::uint32_t maxTasks, std::uint32_t availableTasks, CommunicationType type)
      : maxTasks_(maxTasks), availableTasks_(availableTasks), type_(type) {}

  std::uint32_t get_maxTasks() const { return maxTasks_; }
  std::uint32_t get_availTasks() const { return availableTasks_; }
  CommunicationType get_commType() const { return type_; }

 private:
  std::uint32_t maxTasks_ = 0;
  std::uint32_t availableTasks_ = 0;
  CommunicationType type_ = CommunicationType::None;
};

}  // namespace orn
