// orn, the client: reads the command line, runs one subcommand, and reports its failure.
#include <cstdio>

#include "platform/os/file.h"
#include "programs/client/cli/command_line.h"

namespace orn::cli {
namespace {

ExitCode run(int argc, char** argv) {
  Arguments arguments;
  Session session(arguments);
  try {
    const Command command = readCommandLine(argc, argv, arguments);
    const ExitCode code = command ? command(session) : kSuccess;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
      raise(Error::FileWrite, "standard output", os::errorText(errno));
    }
    return code;
  } catch (const Complaint& complaint) {
    complain(complaint.what());
  } catch (...) {
    complain(session.explain(currentError(), arguments.index, arguments.function).what());
  }
  return kFailure;
}

}  // namespace
}  // namespace orn::cli

int main(int argc, char** argv) { return orn::cli::run(argc, argv); }
