// The subcommands that start a background program, wait for it, and say what came of it.
#include "code/headers/admin/instance_layout.h"
#include "programs/client/cli/commands.h"

namespace orn::cli {
namespace {

// The state of the index on both sides of a run.
struct Outcome {
  IndexCounts before;
  IndexCounts after;
  // Whether the time of the last stop changed during the run, which shows that the function ran
  // and came to its end.
  bool leftMark = false;
};

// A run that finds nothing to do leaves no mark, and neither does one that is killed.
bool workIsLeftUndone(KOVEnumFctCode function, const Outcome& run) {
  // Without a mark, the counts must tell an idle run from a killed one. An update is undone if
  // requests were waiting both before and after it, a reorganisation if there were secondary
  // documents before it. The remaining function has no such count, so a missing mark alone tells
  // against it.
  if (run.leftMark) return false;
  if (function == KOVFCT_UPDATE) return run.before.queued > 0 && run.after.queued > 0;
  if (function == KOVFCT_REORG) return run.before.secondaryDocuments > 0;
  return true;
}

Outcome runToEnd(Session& session) {
  Client& client = session.client();
  const std::string& name = session.index();
  const std::string& function = session.arguments.function;
  const std::string run = functionOf(function, name);
  const std::string log = session.instance() + kLogFileName;

  // The counts and the last stop must be read before the run begins, because the outcome is judged
  // by comparing them with those read afterwards.
  Outcome outcome{.before = client.counts(name)};
  const KOVTime lastStop = client.report(name, session.function()).lastStop;
  const FunctionReport report =
      withProgress("waiting for " + run, [&] { return client.runToEnd(name, session.function()); });
  outcome.after = client.counts(name);
  outcome.leftMark = report.lastStop != lastStop;

  // An error is reported ahead of a cut-short run, because it has a reason to show and needs a
  // reset before the next try.
  if (report.error) {
    throw Complaint(run + " failed: " + std::string(errorSentence(*report.error)), *report.error,
                    "see " + log + ", then `orn reset " + name + ' ' + function + '`');
  }
  if (workIsLeftUndone(session.function(), outcome)) {
    throw Complaint(run + " was cut short", Error::EngineAbend,
                    "see " + log + ", then `orn " + function + ' ' + name + "` again");
  }
  return outcome;
}

// Expects a run that has passed the checks in runToEnd, so a missing mark here means that there
// was nothing to do.
std::string headline(KOVEnumFctCode function, const std::string& name, const Outcome& run) {
  if (function == KOVFCT_UPDATE) {
    return run.leftMark ? "updated " + name : "nothing was queued for " + name;
  }
  if (function == KOVFCT_REORG) {
    return run.leftMark ? "reorganised " + name : "nothing to reorganise in " + name;
  }
  // The counts are unsigned, so the smaller one is subtracted to keep the result from wrapping
  // round. A queue that grows from 2 to 6 gives 4, and one that shrinks from 5 to 3 gives 3 - 3 =
  // 0.
  const std::uint32_t gone = run.after.queued - std::min(run.before.queued, run.after.queued);
  return "the clean-up of " + name + " queued " + counted(gone, "removal");
}

}  // namespace

ExitCode runFunction(Session& session) {
  const std::string& name = session.index();
  // Returns as soon as the function is started, so a later failure shows up in `orn status` and
  // not in this exit code.
  if (session.arguments.noWait) {
    session.client().start(name, session.function());
    say(functionOf(session.arguments.function, name) + " has started; see `orn status " + name +
        '`');
    return kSuccess;
  }

  // Throws if the run failed or was cut short, so the summary is written for a finished run only.
  const Outcome run = runToEnd(session);
  const IndexCounts& now = run.after;
  std::string summary = headline(session.function(), name, run) + ": " +
                        counted(now.primaryDocuments + now.secondaryDocuments, "document") + ", " +
                        counted(now.messages, "indexing message");
  if (now.messages > 0) summary += " (see `orn messages " + name + "`)";
  if (now.queued > 0) {
    summary += ", " + counted(now.queued, "request") + " for the next `orn update " + name + '`';
  }
  say(summary);
  return kSuccess;
}

}  // namespace orn::cli
