// ornserver: answers requests on the socket of a running instance, until it is told to end.
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

#include "code/eheaders/file_access.h"
#include "code/headers/admin/environment.h"
#include "code/headers/protocol/chunk_header.h"
#include "modules/modules.h"
#include "platform/services/scope_guard.h"
#include "programs/log.h"
#include "programs/server/task.h"

namespace orn {
namespace {

constexpr std::uint32_t kDefaultTasks = 8;
constexpr std::uint32_t kMostTasks = 1000;

// Every thread that is started later inherits the mask, so only `sigwait` ever sees these.
sigset_t blockEndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int number : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) sigaddset(&signals, number);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  return signals;
}

// Each client takes a descriptor, and each task a dozen for every index that it searches.
void allowAllDescriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

// The connections leave some of the descriptors to the tasks and the server's own files: a few
// dozen for each task, but never more than half, whatever the number of tasks. The limit may have
// been changed since the server started, so it is read anew each time.
std::size_t mostClients(std::uint32_t tasks) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  const std::size_t kept = std::min<std::size_t>(64 + std::size_t{32} * tasks, limit.rlim_cur / 2);
  return std::max<std::size_t>(limit.rlim_cur - kept, 1);
}

// A server gives back what a crowd of clients made it hold once they have gone. Left to itself the
// heap would serve blocks of up to 32 MiB from its own pages, once it had seen one that large come
// back, and keep those pages; a fixed threshold lets each large block go back as it is freed.
void giveLargeBlocksBack() { mallopt(M_MMAP_THRESHOLD, 1 << 20); }

void serve(KOVQZEnvironment& environment, std::uint32_t tasks, const sigset_t& endingSignals) {
  // Only one process can create the table, and with it that one may replace the socket.
  const KOVLocation& location = environment.get_location();
  const KOVSharedKey key(location + kSocketName);
  if (KOVShGlobalEntryList::isAccessable(key)) raise(Error::ServerRunning);
  KOVShGlobalEntryList slots(key, location, tasks);
  const KOVCfgEntry configuration(tasks, tasks, CommunicationType::LocalSocket);
  slots.init(KOV_ACCESS_CREATE, &configuration);
  slots.set_idMainProcess(osCurrentProcessId());

  // Half the tasks, at least one, may read the rest of requests longer than the server collects.
  Connections connections(
      location + kSocketName, Connections::kBudget, [tasks] { return mostClients(tasks); },
      std::max<std::uint32_t>(tasks / 2, 1));
  std::vector<std::jthread> threads;
  const ScopeExit stopTasks([&] { connections.stop(); });
  for (std::uint32_t slot = 0; slot < tasks; ++slot) {
    threads.emplace_back([&, slot] { Task(environment, slots, slot).run(connections); });
  }
  slots.set_serverStatus(KOVServerStatus::Serving);
  logLine("ornserver", "serving with " + std::to_string(tasks) + " tasks");

  int signal = 0;
  sigwait(&endingSignals, &signal);
  slots.set_serverStatus(KOVServerStatus::Stopping);
}

void runServer(std::string_view directory, std::uint32_t tasks) {
  const sigset_t endingSignals = blockEndingSignals();
  const KOVLocation instance(directory);
  sendOutputToLog(instance);
  allowAllDescriptors();
  giveLargeBlocksBack();
  registerIndexModules();
  readThroughMappings();  // the kept search sessions read the same files again and again

  KOVQZEnvironment& environment = KOVQZEnvironment::instance(instance);
  const ScopeExit detach([] { KOVQZEnvironment::deleteInstance(); });
  environment.init();
  serve(environment, tasks, endingSignals);
  logLine("ornserver", "ended");
}

bool parseTasks(std::string_view text, std::uint32_t& tasks) {
  const char* end = text.data() + text.size();
  tasks = 0;
  return std::from_chars(text.data(), end, tasks).ptr == end && tasks >= 1 && tasks <= kMostTasks;
}

}  // namespace
}  // namespace orn

int main(int argc, char** argv) {
  std::uint32_t tasks = orn::kDefaultTasks;
  if (argc < 2 || argc > 3 || argv[1][0] == '-' ||
      (argc == 3 && !orn::parseTasks(argv[2], tasks))) {
    std::fputs("usage: ornserver INSTANCE [TASKS]   (`orn start` runs it for you)\n", stderr);
    return 2;
  }
  try {
    orn::runServer(argv[1], tasks);
    return 0;
  } catch (const std::exception& error) {
    orn::logLine("ornserver", error.what());
    return 1;
  }
}
