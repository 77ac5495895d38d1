// What every engine function may ask for: storage, the core trace and an abnormal end.
#pragma once

#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/services/engine_storage.h"
#include "platform/services/errors.h"
#include "platform/services/trace.h"

namespace orn {

// Sees every core-trace record of the one control block it is registered in.
class EngineTrace {
 public:
  virtual ~EngineTrace() = default;
  virtual void record(std::string_view id, std::string_view data, TraceLevel level) = 0;
};

// The part of the engine's system control block that the services work on.
struct EngineContext {
  // Ask this before formatting the data of a trace record.
  bool isTracing() const { return traceObject != nullptr || KOVTrace::isActive(); }

  StorageChain storage;
  EngineTrace* traceObject = nullptr;
};

// Storage. Blocks are zero-filled, and last until they are freed or the control block ends.
// `StorageBlock` and `StoragePtr` are the forms that free themselves.

inline constexpr int kStorageShortage = 8;

// Null when storage is short.
inline void* g_eye_calloc(EngineContext& context, std::size_t size, std::string_view eyeCatcher) {
  return context.storage.take(size, eyeCatcher);
}
inline StorageBlock g_eye_allocate(EngineContext& context, std::size_t size,
                                   std::string_view eyeCatcher) {
  return {context.storage, size, eyeCatcher};
}
// 0, or kStorageShortage and a null block.
[[nodiscard]] inline int g_eye_get_stor(EngineContext& context, void*& block, std::size_t size,
                                        std::string_view eyeCatcher) {
  block = g_eye_calloc(context, size, eyeCatcher);
  return block != nullptr ? 0 : kStorageShortage;
}
inline void g_free(EngineContext&, void* block) { StorageChain::release(block); }
// Frees the block and clears the pointer to it.
template <typename T>
void rel_stor(EngineContext& context, T*& block) {
  g_free(context, block);
  block = nullptr;
}
inline void g_free_all(EngineContext& context) { context.storage.releaseAll(); }

// The core trace.

void writeCoreTrace(const EngineContext& context, std::string_view id, std::string_view data,
                    TraceLevel level, const std::source_location& location);

// One record under a five-character id. The data may be any bytes.
inline void g_ctrace(const EngineContext& context, std::string_view id, std::string_view data,
                     TraceLevel level,
                     const std::source_location& location = std::source_location::current()) {
  if (context.isTracing()) [[unlikely]] {
    writeCoreTrace(context, id, data, level, location);
  }
}

// The abnormal end.

// A file that could not be read or written: what the caller is told instead of the id, which only
// says where in the engine it happened.
struct FileFailure {
  Error code;        // FileRead or FileWrite
  std::string path;  // of the file
  std::string why;   // in words; may be empty
};

class EngineAbend : public std::exception {
 public:
  EngineAbend(std::string_view id, std::string_view insert, const std::source_location& location,
              std::optional<FileFailure> cause = {});

  const std::string& id() const { return id_; }
  const std::string& insert() const { return insert_; }
  const std::source_location& location() const { return location_; }
  const std::optional<FileFailure>& cause() const { return cause_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string id_;
  std::string insert_;
  std::source_location location_;
  std::optional<FileFailure> cause_;
  std::string text_;
};

// Traces the id and throws an EngineAbend.
[[noreturn, gnu::cold]] void g_abend_func(
    const EngineContext& context, std::string_view id, std::string_view insert = {},
    const std::source_location& location = std::source_location::current());
// The same for an end that a failed file operation caused.
[[noreturn, gnu::cold]] void g_abend_func(
    const EngineContext& context, std::string_view id, std::string_view insert, FileFailure cause,
    const std::source_location& location = std::source_location::current());

// The point to which an abnormal end of the engine returns.
class KOVAbendHandler {
 public:
  // The exit runs at the return point, after the stack above it has been unwound, so it must not
  // refer to anything that lived there. An empty function takes the exit away.
  void registerExit(std::function<void()> exit) { exit_ = std::move(exit); }

  // Runs `body` with this call as the return point.
  template <typename Body>
  decltype(auto) run(Body&& body) {
    try {
      return body();
    } catch (const EngineAbend& abend) {
      handleAbend(abend);
    }
  }

  // Runs the exit, once. Then raises the error of the file that failed, with its name, why and the
  // id; else the error that the reason table has for the id, or else Error::EngineAbend, with the
  // id and its insert.
  [[noreturn]] void handleAbend(const EngineAbend& abend);

 private:
  std::function<void()> exit_;
};

// The lowest `width` base-41 digits of the number, as characters that are safe in a file name.
std::string base41(std::uint64_t number, std::size_t width);
// The number behind such digits; false when the text holds another character.
bool parseBase41(std::string_view digits, std::uint64_t& number);

}  // namespace orn
