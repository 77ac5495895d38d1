// The trace: a line of text for each record, appended to the file that ORN_TRACE names.
// While it is off, nothing is formatted and nothing allocated.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "platform/services/errors.h"

namespace orn {

enum class TraceComponent {
  Communication = 7,
  Commands = 10,
  Administration = 11,
  Indexing = 14,
  Search = 16,
};

enum class TraceLevel { Entry = 0, Note = 128, Error = 137, Exit = 255 };

class KOVTrace {
 public:
  static void init();  // starts the trace of this process if ORN_TRACE names a file
  static void deinit();
  static bool isActive() { return descriptor_.load(std::memory_order_relaxed) >= 0; }

  // One record, with the time, the process and the thread. It is in the file on return.
  static void write(TraceLevel level, std::string_view origin, std::string_view text) noexcept;

 private:
  static std::atomic<int> descriptor_;
};

// Writes an entry record when it is made and an exit record when it goes.
class KOVFunctionTrace {
 public:
  KOVFunctionTrace(TraceComponent component, int classNumber, const char* method)
      : component_(component), classNumber_(classNumber), method_(method) {
    if (isActive()) record(TraceLevel::Entry, {});
  }
  KOVFunctionTrace(const KOVFunctionTrace&) = delete;
  KOVFunctionTrace& operator=(const KOVFunctionTrace&) = delete;
  ~KOVFunctionTrace() {
    if (isActive()) record(TraceLevel::Exit, {});
  }

  static bool isActive() { return KOVTrace::isActive(); }

  // One text record of texts, numbers and values: trace.note("New process: ", name).
  template <typename... Parts>
  void write(TraceLevel level, const Parts&... parts) const {
    if (isActive()) [[unlikely]] {
      record(level, (insertText(parts) + ...));
    }
  }
  template <typename... Parts>
  void note(const Parts&... parts) const {
    write(TraceLevel::Note, parts...);
  }

 private:
  void record(TraceLevel level, std::string_view text) const noexcept;

  TraceComponent component_;
  int classNumber_;
  const char* method_;
};

}  // namespace orn
