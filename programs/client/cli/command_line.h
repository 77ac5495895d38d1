// The subcommands of orn, their options and their help.
#pragma once

#include "programs/client/cli/commands.h"

namespace orn::cli {

// Null when only help or the version was asked for, which has then been printed. Throws a Complaint
// for a command line that makes no sense.
Command readCommandLine(int argc, char** argv, Arguments& arguments);

}  // namespace orn::cli
