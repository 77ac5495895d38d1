// Writing the trace.
#include "platform/services/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/os/process.h"
#include "platform/services/time.h"

namespace orn {

std::atomic<int> KOVTrace::descriptor_ = -1;

// The trace is no data of the instance: it stays clear of the file seam, and may be lost.
void KOVTrace::init() {
  const OsClEnvironmentVariableABase file("ORN_TRACE");
  // A repeated call keeps the open file, whose descriptor would otherwise be overwritten and never
  // closed.
  if (isActive() || !file.hasValue()) return;
  // A failed open stores -1, which is the same as off. O_APPEND moves each write to the current
  // end of the file, so processes can share it.
  descriptor_ = open(file.value().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

void KOVTrace::deinit() {
  // The exchange turns the trace off before closing, and hands the descriptor to one caller only,
  // so it is not closed twice.
  if (const int descriptor = descriptor_.exchange(-1); descriptor >= 0) close(descriptor);
}

void KOVTrace::write(TraceLevel level, std::string_view origin, std::string_view text) noexcept {
  std::string line = KOVTime::now().text() + " " + std::to_string(osCurrentProcessId()) + "/" +
                     std::to_string(osCurrentThreadId()) + " " +
                     std::to_string(static_cast<int>(level)) + " " + std::string(origin);
  if (!text.empty()) line.append(": ").append(text);
  line += '\n';
  // The line goes out in one call, not in pieces between which other records could land.
  [[maybe_unused]] const auto written = ::write(descriptor_, line.data(), line.size());
}

void KOVFunctionTrace::record(TraceLevel level, std::string_view text) const noexcept {
  // Component Search, class 3 and method "run" give "16.3 run".
  const std::string origin = std::to_string(static_cast<int>(component_)) + "." +
                             std::to_string(classNumber_) + " " + method_;
  KOVTrace::write(level, origin, text);
}

}  // namespace orn
