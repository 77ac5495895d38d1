// The subcommands that act on the instance as a whole.
#include <unistd.h>

#include "code/headers/admin/instance_layout.h"
#include "platform/os/file.h"
#include "programs/client/api/instance_control.h"
#include "programs/client/cli/commands.h"

namespace orn::cli {

ExitCode init(Session& session) {
  const Arguments& arguments = session.arguments;
  const KOVLocation directory =
      directoryAt(arguments.path.empty() ? arguments.instance : arguments.path);
  if (const int error = os::makeDirectories(directory.str())) {
    raise(Error::FileCreate, directory, os::errorText(error));
  }
  const bool isNew = layOutInstance(directory);
  say(isNew ? "made an instance in " + directory.str()
            : directory.str() + " is an instance already");
  return kSuccess;
}

ExitCode start(Session& session) {
  const KOVLocation& instance = session.instance();
  // The programs inherit our directory, and must not keep a disk from being unmounted.
  if (chdir(instance.get_value()) != 0) raise(Error::FileOpen, instance, os::errorText(errno));
  const std::uint32_t tasks = session.arguments.tasks;
  const bool started = startInstance(session.settings(), tasks);
  // A server that runs is not stopped for a new number of tasks: its clients would lose their work.
  say(started     ? "started"
      : tasks > 0 ? "already running, with the tasks that it was started with; `orn stop` first"
                  : "already running");
  return kSuccess;
}

ExitCode stop(Session& session) {
  const bool wasRunning =
      withProgress("stopping", [&] { return stopInstance(session.settings()); });
  say(wasRunning ? "stopped" : "not running");
  return kSuccess;
}

ExitCode version(Session& session) {
  const auto [version, release] = session.client().version();
  say("server version " + std::to_string(version) + ", release " + std::to_string(release));
  return kSuccess;
}

}  // namespace orn::cli
