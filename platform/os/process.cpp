// Telling processes apart, signalling them, and a process's environment.
#include "platform/os/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <strings.h>
#include <sys/syscall.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/os/descriptor.h"
#include "platform/os/file.h"

namespace orn {
namespace {

struct OwnIds {
  int process = 0;
  int thread = 0;
  OsClProcess identity;
};
thread_local OwnIds ownIds;

OwnIds& knownIds() {
  if (ownIds.thread == 0) [[unlikely]] {
    [[maybe_unused]] static const int forgetInChild =
        pthread_atfork(nullptr, nullptr, [] { ownIds = {}; });
    ownIds = {getpid(), gettid()};
  }
  return ownIds;
}

// When the process began, in clock ticks since the machine did; 0 when there is no such process.
std::uint32_t startTicksOf(int pid) {
  constexpr int kFieldsBetweenNameAndStart = 19;
  os::File file;
  if (file.open("/proc/" + std::to_string(pid) + "/stat", os::OpenMode::Read) != 0) return 0;
  std::array<char, 1024> buffer;
  std::string_view line(buffer.data(), file.readAt(0, asWritableBytes(buffer)).count);
  line.remove_prefix(line.rfind(')') + 1);  // the name may hold blanks and brackets
  for (int field = 0; field <= kFieldsBetweenNameAndStart; ++field) {
    line.remove_prefix(line.find(' ') + 1);
  }
  return std::strtoull(std::string(line).c_str(), nullptr, 10);
}

// A descriptor that stays with the process whatever becomes of its id; none when it is gone.
os::Descriptor pin(int pid, std::uint32_t startTicks) {
  os::Descriptor process(syscall(SYS_pidfd_open, pid, 0));
  if (!process.isOpen() || startTicksOf(pid) != startTicks) return {};
  return process;
}

bool endsWithin(const os::Descriptor& process, int milliseconds) {
  pollfd ended{process.get(), POLLIN, 0};
  return TEMP_FAILURE_RETRY(poll(&ended, 1, milliseconds)) > 0;
}

bool sendSignal(const os::Descriptor& process, int number) {
  return process.isOpen() && !endsWithin(process, 0) &&
         syscall(SYS_pidfd_send_signal, process.get(), number, nullptr, 0) == 0;
}

}  // namespace

int osCurrentProcessId() { return knownIds().process; }
int osCurrentThreadId() { return knownIds().thread; }

OsClProcess::OsClProcess(int pid) : pid_(pid), startTicks_(startTicksOf(pid)) {}

OsClProcess OsClProcess::current() {
  OwnIds& ids = knownIds();
  if (ids.identity.startTicks_ == 0) ids.identity = OsClProcess(ids.process);
  return ids.identity;
}

bool OsClProcess::isAlive() const {
  if (pid_ <= 0) return false;
  const os::Descriptor process(syscall(SYS_pidfd_open, pid_, 0));
  // Being short of descriptors ourselves says nothing about the other process.
  if (!process.isOpen()) return errno == EMFILE || errno == ENFILE || errno == ENOMEM;
  const std::uint32_t ticks = startTicksOf(pid_);
  return (ticks == startTicks_ || ticks == 0) && !endsWithin(process, 0);
}

bool OsClProcess::signal(int number) const { return sendSignal(pin(pid_, startTicks_), number); }

bool OsClProcess::kill() const {
  // How long the kernel takes to end a process is not ours to scale.
  constexpr int kMillisecondsToEnd = 10'000;
  const os::Descriptor process = pin(pid_, startTicks_);
  if (!sendSignal(process, SIGKILL)) return false;
  endsWithin(process, kMillisecondsToEnd);
  return true;
}

OsClEnvironmentVariableABase::OsClEnvironmentVariableABase(const char* name) {
  if (const char* value = std::getenv(name)) value_ = value;
}

bool OsClEnvironmentVariableABase::hasValueEnabled() const {
  constexpr std::array kEnabling{"1", "on", "yes", "true"};
  return std::any_of(kEnabling.begin(), kEnabling.end(),
                     [this](const char* word) { return strcasecmp(value_.c_str(), word) == 0; });
}

int os::redirectOutput(const std::string& path) {
  Descriptor log(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600));
  if (!log.isOpen()) return errno;
  std::fflush(nullptr);
  if (dup2(log.get(), STDOUT_FILENO) < 0 || dup2(log.get(), STDERR_FILENO) < 0) return errno;
  if (log.get() <= STDERR_FILENO) log.release();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  return 0;
}

}  // namespace orn
