// A running instance of orn for the benchmark.
#include "bench/engines/orn_instance.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <fstream>

#include "code/headers/admin/daemon.h"
#include "code/headers/admin/instance_layout.h"
#include "code/headers/admin/shared_tables.h"
#include "code/headers/protocol/chunk_header.h"
#include "platform/os/file_name.h"
#include "platform/os/socket.h"
#include "platform/services/scope_guard.h"

namespace orn::bench {
namespace {

using namespace std::chrono_literals;

// Brings up an instance in a folder: the layout first, then the daemon, then the server, until its
// socket accepts a connection. The process ids are kept outside the object, so that the
// destructor, a failed constructor and a signal handler can all end the programs in the same way.
// Since the benchmark adopts orphaned descendants, it can also wait for background programs that
// it did not start itself, and read their memory use.
constexpr std::uint64_t kKibibyte = 1024;

// Here a signal handler can reach them.
volatile pid_t daemonId = 0;
volatile pid_t serverId = 0;

void endPrograms() {
  for (const pid_t id : {serverId, daemonId}) {
    // Zero stands for a program that isn't running. Passed to kill, it would hit the benchmark's
    // own process group.
    if (id != 0) kill(id, SIGKILL);
  }
  serverId = 0;
  daemonId = 0;
}

void endProgramsAndDie(int signal) {
  endPrograms();
  // With the default action back, the raised signal ends the benchmark, and its parent sees the
  // true cause of death.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Reads word by word up to the kernel's peak of resident memory, which is in KiB: 2048 becomes
// 2097152 bytes. A process that has gone has no such entry, which ends in the exception.
std::uint64_t peakMemoryOf(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::uint64_t kibibytes = 0;
  for (std::string word; status >> word;) {
    if (word == "VmHWM:" && status >> kibibytes) return kibibytes * kKibibyte;
  }
  throw std::runtime_error("the server is gone");
}

}  // namespace

OrnInstance::OrnInstance(const std::string& folder) : location_(folder) {
  // The instance's programs become our children, so we learn at once when one ends, and its cost.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
    std::signal(signal, endProgramsAndDie);
  // A constructor that throws gets no destructor call, so this guard ends whatever has been
  // started.
  const ScopeFailure undo(endPrograms);
  layOutInstance(location_);
  startDaemon();
  startServer();
}

OrnInstance::~OrnInstance() { endPrograms(); }

void OrnInstance::startDaemon() {
  KOVSettings settings(location_, true);
  settings.init();
  int running = 0;
  KOVDaemon(settings).start(running);
  KOVShTablesContainer tables(settings);
  tables.init(KOV_ACCESS_ATTACH);
  // The daemon's id is learnt from the shared tables, which can be attached once it has started.
  daemonId = tables.masterBase.get_daemon().pid();
}

void OrnInstance::startServer() {
  OsClNewAsyncProcess server(os::programPath("ornserver"));
  server.addArgument(location_.get_value());
  if (server.start() != 0) throw std::runtime_error("cannot run " + server.programName());
  // Noted before the wait, so that a server that never listens is still ended.
  serverId = server.process().pid();
  const auto listens = [this] { return os::Socket().connect(location_ + kSocketName) == 0; };
  if (!os::waitUntil(30s, listens)) throw std::runtime_error("the server does not come up");
}

std::uint64_t OrnInstance::awaitBackgroundProgram() const {
  int status = 0;
  rusage usage{};
  // Takes whichever child ends first, so a crash of the server or the daemon also ends the wait,
  // as a failure.
  if (wait4(-1, &status, 0, &usage) < 0 || status != 0) {
    std::string log;
    // With a null character as delimiter, getline reads the whole log and not just one line.
    std::getline(std::ifstream(location_ + kLogFileName), log, '\0');
    throw std::runtime_error("a program of the instance has failed:\n" + log);
  }
  // Adds two peaks that need not have come at the same moment: 100 MB and 300 MB count as 400 MB.
  return usage.ru_maxrss * kKibibyte + peakMemoryOf(serverId);
}

}  // namespace orn::bench
