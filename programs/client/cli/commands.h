// The subcommands of orn. Each prints its result and returns the exit code, or throws.
#pragma once

#include "programs/client/cli/session.h"

namespace orn::cli {

using Command = ExitCode (*)(Session&);

// instance_commands.cpp
ExitCode init(Session& session);
ExitCode start(Session& session);
ExitCode stop(Session& session);
ExitCode version(Session& session);

// index_commands.cpp
ExitCode create(Session& session);
ExitCode deleteIndex(Session& session);
ExitCode clear(Session& session);
ExitCode suspend(Session& session);
ExitCode resume(Session& session);
ExitCode enable(Session& session);
ExitCode disable(Session& session);
ExitCode reset(Session& session);

// queue_commands.cpp
ExitCode add(Session& session);
ExitCode remove(Session& session);
ExitCode clearQueue(Session& session);

// run_commands.cpp: the update, the reorganisation or the clean-up, as the arguments say
ExitCode runFunction(Session& session);

// search_command.cpp
ExitCode search(Session& session);

// report_commands.cpp
ExitCode list(Session& session);
ExitCode info(Session& session);
ExitCode library(Session& session);
ExitCode status(Session& session);
ExitCode messages(Session& session);
ExitCode clearMessages(Session& session);

// rule_commands.cpp
ExitCode rules(Session& session);
ExitCode setRules(Session& session);
ExitCode inputTable(Session& session);
ExitCode setInputTable(Session& session);
ExitCode models(Session& session);
// Changes those indexing rules for which the command line has a value.
void applyRuleOptions(Session& session);

}  // namespace orn::cli
