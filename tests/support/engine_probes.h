// Shows a test what the engine traces, and how it ends abnormally.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/engine_services.h"

namespace orn::test {

// Keeps the ids that a control block traces while the recorder lives.
class TraceRecorder : public EngineTrace {
 public:
  explicit TraceRecorder(EngineContext& context) : context_(context) { context.traceObject = this; }
  TraceRecorder(const TraceRecorder&) = delete;
  ~TraceRecorder() override { context_.traceObject = nullptr; }

  void record(std::string_view id, std::string_view data, TraceLevel level) override {
    ids.emplace_back(id);
    if (level != TraceLevel::Error) return;
    lastError = id;
    lastErrorData = data;
  }
  bool saw(std::string_view id) const { return std::ranges::find(ids, id) != ids.end(); }

  std::vector<std::string> ids;
  std::string lastError;
  std::string lastErrorData;

 private:
  EngineContext& context_;
};

// The id with which `action` ends abnormally, or an empty text.
inline std::string abendOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EngineAbend& abend) {
    return abend.id();
  }
  return {};
}

}  // namespace orn::test
