// A running instance of orn for the benchmark.
#pragma once

#include "code/headers/admin/settings.h"
#include "platform/os/process.h"

namespace orn::bench {

// Lays an instance out, and starts its daemon and its server. They end with this object, or when
// the benchmark is interrupted. One at a time.
class OrnInstance {
 public:
  explicit OrnInstance(const std::string& folder);
  OrnInstance(const OrnInstance&) = delete;
  ~OrnInstance();

  const KOVLocation& location() const { return location_; }
  // Waits for the end of the background program that the server has started. Returns the most
  // memory that it has held plus the most that the server has, in bytes.
  std::uint64_t awaitBackgroundProgram() const;

 private:
  void startDaemon();
  void startServer();

  KOVLocation location_;
};

}  // namespace orn::bench
