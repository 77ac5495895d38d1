// What the session data manager and the pool directory keep for one session.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "engine/session/session_data_pool.h"

namespace orn {

class SessionPools {
 public:
  static constexpr std::size_t kDirectorySize = 10;

  std::vector<std::unique_ptr<SessionDataPool>> open;

  // Which pools the directory has opened; from its operation Start to its operation End.
  std::optional<std::array<bool, kDirectorySize>> openedByDirectory;
  std::size_t recentItemRow = 0;
};

// Whether the key is that of a numbered record, which has its item name first.
inline bool isNumbered(const SessionKey& key) { return asText(key.bytes).starts_with("PAV"); }

}  // namespace orn
