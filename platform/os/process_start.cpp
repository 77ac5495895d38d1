// Starting programs.
//
// The starter may have many threads, whose locks stay taken in a copy of the process. So between
// the copy and the new program there is nothing but bare system calls.
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>

#include "platform/os/descriptor.h"
#include "platform/os/process.h"

namespace orn {
namespace {

constexpr std::size_t kKernelSignalSetSize = 8;

// What the copies tell the starter through a pipe, which closes when the program runs.
struct Report {
  int pid = 0;
  int error = 0;
};

long copyProcess() { return syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0); }

[[noreturn]] void reportAndEnd(int pipe, Report report) {
  syscall(SYS_write, pipe, &report, sizeof report);
  for (;;) syscall(SYS_exit_group, 127);
}

void restoreDefaultSignals() {
  const std::uint64_t defaultAction[4] = {};
  for (int number = 1; number < NSIG; ++number) {
    syscall(SYS_rt_sigaction, number, defaultAction, nullptr, kKernelSignalSetSize);
  }
  const std::uint64_t none = 0;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, kKernelSignalSetSize);
}

[[noreturn]] void becomeProgram(char* const* arguments, bool detached, int pipe) {
  if (detached) {
    syscall(SYS_setsid);
    const long program = copyProcess();
    if (program < 0) reportAndEnd(pipe, {.error = errno});
    if (program > 0) reportAndEnd(pipe, {.pid = static_cast<int>(program)});
  }
  syscall(SYS_close, STDIN_FILENO);
  syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDONLY);
  syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
  restoreDefaultSignals();
  syscall(SYS_execve, arguments[0], arguments, environ);
  reportAndEnd(pipe, {.error = errno});
}

// No handler of the starter may run in the copy.
long copyProcessWithSignalsBlocked() {
  const std::uint64_t all = ~std::uint64_t{0};
  std::uint64_t before = 0;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &all, &before, kKernelSignalSetSize);
  const long child = copyProcess();
  if (child != 0) syscall(SYS_rt_sigprocmask, SIG_SETMASK, &before, nullptr, kKernelSignalSetSize);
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

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return errno;
  const os::Descriptor reports(ends[0]);
  os::Descriptor reporter(ends[1]);
  const int child = pid = copyProcessWithSignalsBlocked();
  if (child < 0) return errno;
  if (child == 0) becomeProgram(arguments.data(), detached, reporter.get());
  reporter = {};

  int error = 0;
  for (Report report; TEMP_FAILURE_RETRY(read(reports.get(), &report, sizeof report)) > 0;) {
    if (report.pid != 0) pid = report.pid;
    if (report.error != 0) error = report.error;
  }
  if (detached || error != 0) exitCodeOf(child);
  return error;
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
