// Starting programs.
//
// A child runs in the starter's memory until it has become the program. A copy would cost a busy
// server a fault for every page that it writes afterwards. The starter's other threads carry on
// meanwhile, so a child makes nothing but bare system calls.
#include <fcntl.h>
#include <linux/close_range.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/os/process.h"

// The sanitizers would take a child for its starter, and `clone` for a fork, so they get to see
// neither. This is the C library's other name for it.
#define ORN_UNSANITIZED __attribute__((no_sanitize("address", "thread")))
extern "C" int __clone(int (*body)(void*), void* stack, int flags, void* argument, ...);

namespace orn {
namespace {

constexpr std::size_t kKernelSignalSetSize = 8;
constexpr std::size_t kStackSize = 32 * 1024;

// What the starter shares with its children.
struct Launch {
  char* const* arguments;
  std::byte* programStack;  // its upper end
  int pid = 0;
  int error = 0;
};

// Returns when the child has become a program or has ended.
ORN_UNSANITIZED int runChild(int (*body)(void*), std::byte* stack, Launch& launch) {
  const int child = __clone(body, stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &launch);
  if (child < 0) launch.error = errno;
  return child;
}

ORN_UNSANITIZED void restoreDefaultSignals() {
  const std::uint64_t defaultAction[4] = {};
  for (int number = 1; number < NSIG; ++number) {
    syscall(SYS_rt_sigaction, number, defaultAction, nullptr, kKernelSignalSetSize);
  }
  const std::uint64_t none = 0;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, kKernelSignalSetSize);
}

ORN_UNSANITIZED int becomeProgram(void* shared) {
  Launch& launch = *static_cast<Launch*>(shared);
  syscall(SYS_close, STDIN_FILENO);
  syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDONLY);
  syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
  restoreDefaultSignals();
  syscall(SYS_execve, launch.arguments[0], launch.arguments, environ);
  launch.error = errno;
  return EXIT_FAILURE;
}

// The go-between ends at once, which leaves the program without a parent who must wait for it.
ORN_UNSANITIZED int becomeGoBetween(void* shared) {
  Launch& launch = *static_cast<Launch*>(shared);
  syscall(SYS_setsid);
  launch.pid = runChild(becomeProgram, launch.programStack, launch);
  return EXIT_SUCCESS;
}

// No handler of the starter may run in a child.
int runChildWithSignalsBlocked(int (*body)(void*), std::byte* stack, Launch& launch) {
  const std::uint64_t all = ~std::uint64_t{0};
  std::uint64_t before = 0;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &all, &before, kKernelSignalSetSize);
  const int child = runChild(body, stack, launch);
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &before, nullptr, kKernelSignalSetSize);
  return child;
}

int exitCodeOf(int child) {
  int status = 0;
  TEMP_FAILURE_RETRY(waitpid(child, &status, 0));
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace

void OsClNewProcessABase::addArgument(const char* argument) {
  if (argument) arguments_.emplace_back(argument);
}

int OsClNewProcessABase::launch(bool detached, int& pid) const {
  std::vector<char*> arguments;
  std::string commandLine = "starting";
  for (const std::string& argument : arguments_) {
    arguments.push_back(const_cast<char*>(argument.c_str()));
    commandLine += " " + argument;
  }
  arguments.push_back(nullptr);
  if (traced_) std::fprintf(stderr, "%s\n", commandLine.c_str());

  std::vector<std::byte> stacks(2 * kStackSize);
  Launch launch{.arguments = arguments.data(), .programStack = stacks.data() + kStackSize};
  const int child = runChildWithSignalsBlocked(detached ? becomeGoBetween : becomeProgram,
                                               stacks.data() + stacks.size(), launch);
  if (child < 0) return launch.error;
  pid = detached ? launch.pid : child;
  if (detached || launch.error != 0) exitCodeOf(child);
  return launch.error;
}

int OsClNewAsyncProcess::start() {
  int pid = 0;
  const int error = launch(true, pid);
  if (error == 0) process_ = OsClProcess(pid);
  return error;
}

int OsClNewSyncProcess::start() {
  int pid = 0;
  const int error = launch(false, pid);
  if (error == 0) exitCode_ = exitCodeOf(pid);
  return error;
}

}  // namespace orn
