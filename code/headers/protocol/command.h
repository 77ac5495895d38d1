// What the dispatcher runs for a request.
#pragma once

#include <cstdint>

namespace orn {

class KOVBuffer;
class KOVQZEnvironment;

// A command lives for one request. It reports a failure by raising it.
class KOVCmd {
 public:
  explicit KOVCmd(KOVQZEnvironment& environment) : environment_(environment) {}
  virtual ~KOVCmd() = default;

  // Reads its data from `in`, which stands behind the envelope, and writes the reply to `out`.
  // Returns the request's return code.
  virtual std::uint16_t Execute(KOVBuffer& in, KOVBuffer& out) = 0;

 protected:
  KOVQZEnvironment& environment() const { return environment_; }

 private:
  KOVQZEnvironment& environment_;
};

}  // namespace orn
