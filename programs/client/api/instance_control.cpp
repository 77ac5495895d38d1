// Starting and stopping all the programs of an instance.
#include "programs/client/api/instance_control.h"

#include <fcntl.h>
#include <sys/file.h>

#include <csignal>

#include "code/headers/admin/daemon.h"
#include "code/headers/admin/process_services.h"
#include "code/headers/admin/shared_tables.h"
#include "code/headers/protocol/chunk_header.h"
#include "code/headers/protocol/client_slots.h"
#include "programs/client/api/connection.h"

namespace orn {
namespace {

using namespace std::chrono_literals;

constexpr char kServerProgram[] = "ornserver";
constexpr os::Milliseconds kStartLimit = 10min;  // the server may wait that long for the catalog
constexpr os::Milliseconds kEndLimit = 30s;

// Held until the descriptor is closed.
os::Descriptor lockInstance(const KOVLocation& instance) {
  os::Descriptor directory(open(instance.get_value(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.isOpen() || TEMP_FAILURE_RETRY(flock(directory.get(), LOCK_EX)) != 0) {
    raise(Error::FileOpen, instance, os::errorText(errno));
  }
  return directory;
}

template <typename Action>
bool succeeds(Action action) {
  try {
    action();
    return true;
  } catch (const KOVException&) {
    return false;
  }
}

bool serverAnswers(const KOVLocation& instance) {
  return succeeds([&] {
    Request request(command::kQueryServer);
    Connection(instance).exchange(request).raiseIfFailed();
  });
}

// The table of slots also names a server that hangs, or whose socket has been removed. It names
// the process by its id and its start, so that a later process with the same id is not taken for
// the server. A server of a build from before its start was recorded is named by its id alone, so
// that it can still be stopped.
OsClProcess serverOf(const KOVLocation& instance) {
  KOVShGlobalEntryList slots(KOVSharedKey(instance + kSocketName), instance, 0);
  if (!succeeds([&] { slots.init(KOV_ACCESS_ATTACH); })) return {};
  const OsClProcess& recorded = slots.get_mainProcess();
  if (recorded.pid() != 0 || slots.get_idMainProcess() == 0) return recorded;
  return OsClProcess(slots.get_idMainProcess());
}

void endServer(const KOVLocation& instance) {
  const OsClProcess server = serverOf(instance);
  if (server.signal(SIGTERM)) os::waitUntil(kEndLimit, [&] { return !server.isAlive(); });
  server.kill();
}

void startServer(const KOVLocation& instance, std::uint32_t tasks) {
  OsClNewAsyncProcess server(os::programPath(kServerProgram));
  server.addArgument(instance.get_value());
  const std::string count = std::to_string(tasks);
  if (tasks > 0) server.addArgument(count.c_str());
  if (const int error = server.start()) {
    raise(Error::ProcessStart, server.programName(), os::errorText(error));
  }
  os::waitUntil(kStartLimit,
                [&] { return !server.process().isAlive() || serverAnswers(instance); });
  if (!serverAnswers(instance)) raise(Error::ProcessStart, server.programName());
}

bool anyProgramIsLeft(const KOVSettings& settings) {
  return KOVSharedMemory::isAccessable(settings.get_masterBaseKey());
}

// False also after a stop that was cut short, which leaves a daemon that lets nobody in.
bool daemonIsInService(const KOVSettings& settings) {
  KOVShTablesContainer tables(settings);
  if (!succeeds([&] { tables.init(KOV_ACCESS_ATTACH); })) return false;
  if (!tables.masterBase.get_daemon().isAlive()) return false;
  for (const auto& slot : tables.masterCache.liveSlots()) {
    if (tables.masterCache.elementAt(slot).get_indexStatus() == KOVSTOPPING) return false;
  }
  return KOVDaemon(settings).isRunning();
}

// Without the master mutex, which one of the victims may hold.
void killPrograms(const KOVSettings& settings) {
  serverOf(settings.get_location()).kill();
  KOVShTablesContainer tables(settings);
  if (!succeeds([&] { tables.init(KOV_ACCESS_ATTACH); })) return;
  KOVProcessServices::killAllBackgrounds(tables);
  tables.masterBase.get_daemon().kill();
}

// It takes several rounds, because a program that is just starting is not in any table yet.
void clearAwayRemains(const KOVSettings& settings) {
  const bool allGone = os::waitUntil(kEndLimit, [&] {
    killPrograms(settings);
    return !anyProgramIsLeft(settings);
  });
  if (!allGone) raise(Error::TimedOut, "another program is still attached to the instance");
  os::removeFile(settings.get_location() + kSocketName);
  os::removeAbandonedSharedObjects();
}

}  // namespace

bool serverRuns(const KOVLocation& instance) { return serverOf(instance).isAlive(); }

bool startInstance(const KOVSettings& settings, std::uint32_t tasks) {
  const KOVLocation& instance = settings.get_location();
  const os::Descriptor lock = lockInstance(instance);
  if (!daemonIsInService(settings)) {
    clearAwayRemains(settings);
    int running = 0;
    KOVDaemon(settings).start(running);
  }
  if (serverAnswers(instance)) return false;
  endServer(instance);
  startServer(instance, tasks);
  return true;
}

bool stopInstance(const KOVSettings& settings) {
  const os::Descriptor lock = lockInstance(settings.get_location());
  const bool wasRunning = anyProgramIsLeft(settings);
  endServer(settings.get_location());
  if (daemonIsInService(settings)) KOVDaemon(settings).stop();
  clearAwayRemains(settings);
  return wasRunning;
}

}  // namespace orn
