// The registry that leads a signal to the handler of its thread, and the handlers themselves.
#include "code/headers/runtime/signal_handling.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/os/process.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

// Leads each of seven signals to a handler object of the thread it arrives on. A
// KOVIntHandlerWrapper creates one handler per signal, and these enter themselves in a registry
// shared by all threads. When a signal comes, dispatch() looks up the current thread's handler,
// which traces the signal and passes it to the wrapper. The wrapper calls the user's function,
// then jumps to a stored location or ends the process. As entries belong to the thread that made
// them, init() has to run on the thread to be served.
constexpr int kTraceClass = 1;
constexpr int kJumpValue = -1;
constexpr int kFaultExitBase = 128;

struct HandledSignal {
  int number;
  std::string_view name;
  bool isFault;
};

constexpr std::array<HandledSignal, 7> kSignals = {{
    {SIGFPE, "SIGFPE", true},
    {SIGTERM, "SIGTERM", false},
    {SIGINT, "SIGINT", false},
    {SIGSEGV, "SIGSEGV", true},
    {SIGILL, "SIGILL", true},
    {SIGABRT, "SIGABRT", true},
    {SIGQUIT, "SIGBREAK", false},
}};

// kSignals.size() for a signal that is none of ours.
std::size_t indexOf(int signal) {
  // The position here also indexes the handlers of a thread and the handler counts.
  return std::ranges::find(kSignals, signal, &HandledSignal::number) - kSignals.begin();
}

bool isFault(int signal) {
  return indexOf(signal) < kSignals.size() && kSignals[indexOf(signal)].isFault;
}

void setAction(int signal, void (*routine)(int)) {
  struct sigaction action = {};
  action.sa_handler = routine;
  // Lets interrupted system calls that can be restarted go on after the routine returns.
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

void unblock(int signal) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, signal);
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

struct KOVSignalThreadEntry {
  int thread = 0;
  std::array<KOVSignalHandler*, kSignals.size()> handlers{};
};

class KOVSignalRegistry {
 public:
  void addHandler(KOVSignalHandler& handler, void (*routine)(int)) {
    const std::size_t index = indexOf(handler.signal());
    if (index == kSignals.size()) raise(Error::Internal, handler.signal());
    const auto locked = lock();
    KOVSignalThreadEntry* entry = ownEntry();
    if (!entry) entry = &threads_.emplace_back(KOVSignalThreadEntry{osCurrentThreadId()});
    entry->handlers[index] = &handler;
    // A signal's action holds for the whole process, so handlers are counted over all threads.
    ++handlerCounts_[index];
    setAction(handler.signal(), routine);
  }

  void removeHandler(const KOVSignalHandler& handler) {
    const std::size_t index = indexOf(handler.signal());
    const auto locked = lock();
    // Searches all threads, as a handler may be removed by another thread than the one that added
    // it. A newer handler in the same place is left alone.
    for (KOVSignalThreadEntry& entry : threads_) {
      if (entry.handlers[index] == &handler) entry.handlers[index] = nullptr;
    }
    std::erase_if(threads_, [](const KOVSignalThreadEntry& entry) {
      return entry.handlers == KOVSignalThreadEntry().handlers;
    });
    // Only the last handler to go restores the default action; before that, other threads still
    // need the routine.
    if (--handlerCounts_[index] == 0) setAction(handler.signal(), SIG_DFL);
  }

  KOVSignalHandler* handlerOfThisThread(int signal) {
    const auto locked = lock();
    const KOVSignalThreadEntry* entry = ownEntry();
    return entry ? entry->handlers[indexOf(signal)] : nullptr;
  }

 private:
  // Signals wait meanwhile, or their routine would find the list half changed by its own thread.
  class Lock {
   public:
    explicit Lock(std::recursive_mutex& mutex) : mutex_(mutex) {
      sigset_t all;
      sigfillset(&all);
      // Signals are blocked before the mutex is taken and let in again after it is released, so no
      // handler can start in between on this thread.
      pthread_sigmask(SIG_BLOCK, &all, &before_);
      mutex_.lock();
    }
    Lock(const Lock&) = delete;
    ~Lock() {
      mutex_.unlock();
      pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }

   private:
    std::recursive_mutex& mutex_;
    sigset_t before_;
  };

  // Lock cannot be copied, but the returned object is built directly in the caller's variable.
  Lock lock() { return Lock(mutex_); }

  KOVSignalThreadEntry* ownEntry() {
    const auto entry =
        std::ranges::find(threads_, osCurrentThreadId(), &KOVSignalThreadEntry::thread);
    return entry == threads_.end() ? nullptr : &*entry;
  }

  std::recursive_mutex mutex_;
  std::vector<KOVSignalThreadEntry> threads_;
  std::array<int, kSignals.size()> handlerCounts_{};
};

KOVSignalRegistry registry;

void dispatch(int signal) {
  // Without a handler on this thread, a signal that is no fault is dropped.
  if (KOVSignalHandler* handler = registry.handlerOfThisThread(signal)) {
    handler->handle();
  } else if (isFault(signal)) {
    // Returning to the faulting instruction would only bring us here again.
    setAction(signal, SIG_DFL);
    // The signal is blocked while its routine runs, so this one takes effect on return, with the
    // default action.
    std::raise(signal);
  }
}

}  // namespace

KOVSignalHandler::~KOVSignalHandler() { uninstall(); }

void KOVSignalHandler::install() {
  registry.addHandler(*this, dispatch);
  installed_ = true;
}

void KOVSignalHandler::uninstall() {
  // Clears the flag as it reads it, so a second call, such as the destructor's, does nothing.
  if (std::exchange(installed_, false)) registry.removeHandler(*this);
}

KOVIntHandler::KOVIntHandler(int signal, std::string_view name, KOVIntHandlerWrapper& owner)
    : KOVSignalHandler(signal), name_(name), owner_(owner) {
  install();
}

void KOVIntHandler::handle() {
  {
    // The block ends the trace before the wrapper is called, since that may jump away or end the
    // process, and neither would run the destructor.
    const KOVFunctionTrace trace(TraceComponent::Communication, kTraceClass, "interrupt");
    trace.write(TraceLevel::Error, "interrupt occured - signal, signalID: ", name_, ' ', signal());
  }
  owner_.handleInterrupt(signal());
}

void KOVIntHandlerWrapper::init() {
  hasJumpLocation_ = false;
  // The old handlers take themselves out of the registry before the new ones go in.
  handlers_.clear();
  for (const HandledSignal& signal : kSignals) {
    handlers_.push_back(std::make_unique<KOVIntHandler>(signal.number, signal.name, *this));
  }
}

void KOVIntHandlerWrapper::set_jumpLocation(const std::jmp_buf& location) {
  constexpr std::jmp_buf kNone{};
  std::memcpy(jumpLocation_, location, sizeof jumpLocation_);
  // A location of all zero bytes means none, so passing one turns the jump off.
  hasJumpLocation_ = std::memcmp(jumpLocation_, kNone, sizeof kNone) != 0;
}

void KOVIntHandlerWrapper::handleInterrupt(int signal) {
  if (userFunction_) userFunction_(signal);
  if (hasJumpLocation_) {
    unblock(signal);  // which only a return from the signal routine would do
    // The function that called setjmp must not have returned yet. There, setjmp returns a second
    // time, with -1.
    std::longjmp(jumpLocation_, kJumpValue);
  }
  // Not `exit`: the destructors of statics would run under the feet of the other threads.
  std::fflush(stdout);
  // A fault ends with 128 plus its number, so SIGSEGV, 11 on Linux, gives 139. SIGTERM and the
  // other requests to stop give 0.
  std::_Exit(isFault(signal) ? kFaultExitBase + signal : 0);
}

void KOVQZIntHandlerWrapper::handleInterrupt(int signal) {
  try {
    // Has to come first, because the base version does not return.
    if (environment_) environment_->doExitHandling();
  } catch (const KOVException&) {
    // The other processes clear up after us once we are gone.
  }
  KOVIntHandlerWrapper::handleInterrupt(signal);
}

}  // namespace orn
