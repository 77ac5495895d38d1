// Handling the signals that end a task, each in the thread that they arrive in.
#pragma once

#include <csetjmp>
#include <memory>
#include <string_view>
#include <vector>

#include "code/headers/runtime/exit_handling.h"

namespace orn {

// While it lives, its signal is handled by `handle` when it arrives in the thread that made the
// handler. In a thread without a handler SIGTERM, SIGINT and SIGQUIT are then ignored, and a fault
// ends the process as usual. The default action returns with the signal's last handler.
class KOVSignalHandler {
 public:
  KOVSignalHandler(const KOVSignalHandler&) = delete;
  KOVSignalHandler& operator=(const KOVSignalHandler&) = delete;
  virtual ~KOVSignalHandler();

  virtual void handle() = 0;
  int signal() const { return signal_; }

 protected:
  // One of SIGFPE, SIGTERM, SIGINT, SIGSEGV, SIGILL, SIGABRT and SIGQUIT.
  explicit KOVSignalHandler(int signal) : signal_(signal) {}
  // The last step of a derived constructor, since the signal may arrive at once.
  void install();
  // The first step of a derived destructor, for the same reason.
  void uninstall();

 private:
  int signal_;
  bool installed_ = false;
};

class KOVIntHandlerWrapper;

// Traces the signal and hands it to a wrapper.
class KOVIntHandler final : public KOVSignalHandler {
 public:
  KOVIntHandler(int signal, std::string_view name, KOVIntHandlerWrapper& owner);
  ~KOVIntHandler() override { uninstall(); }

  void handle() override;

 private:
  std::string_view name_;
  KOVIntHandlerWrapper& owner_;
};

// Handles all seven signals for one thread.
class KOVIntHandlerWrapper {
 public:
  using UserFunction = void (*)(int signal);

  virtual ~KOVIntHandlerWrapper() = default;

  // In the thread to be protected. Forgets the jump location.
  void init();
  void set_jumpLocation(const std::jmp_buf& location);
  void set_userFunction(UserFunction function) { userFunction_ = function; }

  // Calls the user function, then jumps to the jump location with -1; no destructor runs on the
  // way. Without one the process ends: with 128 plus the signal after a fault, else with 0.
  [[noreturn]] virtual void handleInterrupt(int signal);

 private:
  std::jmp_buf jumpLocation_{};
  bool hasJumpLocation_ = false;
  UserFunction userFunction_ = nullptr;
  std::vector<std::unique_ptr<KOVIntHandler>> handlers_;
};

// Before anything else, gives back what the thread holds of its instance.
class KOVQZIntHandlerWrapper : public KOVIntHandlerWrapper {
 public:
  // Takes the KOVQZEnvironment. Call `dereg` before that is deleted.
  void reg(ExitHandling& environment) { environment_ = &environment; }
  void dereg() { environment_ = nullptr; }

  [[noreturn]] void handleInterrupt(int signal) override;

 private:
  ExitHandling* environment_ = nullptr;
};

}  // namespace orn
