// Work that is due when a scope is left.
#pragma once

#include <exception>
#include <utility>

namespace orn {

// Made with an object whose destructor can fail, it tells whether that failure may be passed on.
class UnwindWatch {
 public:
  // Whether an exception that began after this watch was made is on its way.
  bool unwinding() const { return std::uncaught_exceptions() > exceptionsAtStart_; }

  // Runs `cleanUp`. Its failure is dropped when another exception is on its way.
  template <typename CleanUp>
  void run(CleanUp&& cleanUp) const {
    if (!unwinding()) return (void)cleanUp();
    try {
      cleanUp();
    } catch (...) {
    }
  }

 private:
  int exceptionsAtStart_ = std::uncaught_exceptions();
};

// Runs an action at the end of the scope, unless it was dismissed.
template <typename Action>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() noexcept(false) {
    if (due_) watch_.run(action_);
  }

  void dismiss() { due_ = false; }

 private:
  Action action_;
  UnwindWatch watch_;
  bool due_ = true;
};

// Runs an action only when the scope is left by an exception.
template <typename Action>
class [[nodiscard]] ScopeFailure {
 public:
  explicit ScopeFailure(Action action) : action_(std::move(action)) {}
  ScopeFailure(const ScopeFailure&) = delete;
  ScopeFailure& operator=(const ScopeFailure&) = delete;
  ~ScopeFailure() {
    if (watch_.unwinding()) watch_.run(action_);
  }

 private:
  Action action_;
  UnwindWatch watch_;
};

}  // namespace orn
