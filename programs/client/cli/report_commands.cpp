// The subcommands that report on indexes.
#include "programs/client/cli/commands.h"
#include "programs/client/cli/documents.h"

namespace orn::cli {
namespace {

// Cuts the text at its first dot, which drops the fraction of a second. If there is no dot, find
// returns npos and the whole text is kept.
std::string toTheSecond(const KOVTime& time) {
  const std::string text = time.text();
  return text.substr(0, text.find('.')) + " UTC";
}

std::string inError(Error reason) {
  return std::string("in error: ") + KOVException(reason).what();
}

// A function that is running shows its start instead of its last stop, and one with neither time
// shows just whether it is enabled. An error is appended in every case, as in "enabled, last done
// ... UTC, in error: ...".
std::string describe(const FunctionReport& function) {
  std::string text = function.enabled ? "enabled" : "disabled";
  if (!function.runningSince.isReseted()) {
    text += ", running since " + toTheSecond(function.runningSince);
  } else if (!function.lastStop.isReseted()) {
    text += ", last done " + toTheSecond(function.lastStop);
  }
  return function.error ? text + ", " + inError(*function.error) : text;
}

const char* describe(ReportedState state) {
  if (state == ReportedState::Active) return "active";
  // Any state other than the two named ones reads as suspended.
  return state == ReportedState::QueriesOnly ? "suspended for all but searches" : "suspended";
}

template <typename Text>
std::string inUtf8(const Text& text) {
  // A text in a code page that cannot be converted is shown with its bytes as they are, so one
  // such title does not make the report fail.
  return isKnownCodePage(text.get_CCSID()) ? toUtf8(text.view(), text.get_CCSID()) : text.str();
}

// Shared by info and library. sayField drops empty values, so a library without a client service
// has no line for it.
void sayLibrary(const KOVLibraryInfo& library) {
  sayField("library", library.get_serverLS().view());
  sayField("for clients", library.get_clientLS().view());
  sayField(Documents(library).areFiles() ? "folder" : "library id",
           quotedName(library.get_id().view()));
}

// Makes one call for the counts and one for each function, so the figures are not a snapshot of a
// single moment. An exception can come after some lines have been written.
void sayStatus(Client& client, const std::string& name) {
  const IndexCounts counts = client.counts(name);
  sayField("index", name);
  sayField("state", describe(counts.state));
  // The total takes in both parts: 90 primary and 10 secondary documents are shown as "100 (10 not
  // yet reorganised)".
  sayField("documents", std::to_string(counts.primaryDocuments + counts.secondaryDocuments) + " (" +
                            std::to_string(counts.secondaryDocuments) + " not yet reorganised)");
  sayField("queued", std::to_string(counts.queued));
  sayField("messages", std::to_string(counts.messages));
  for (const std::string& function : kFunctionNames) {
    sayField(function, describe(client.report(name, Session::functionNamed(function))));
  }
}

}  // namespace

// Each index is one line with a tab between name and library id. quotedName escapes a tab or line
// feed in the id, so the line can be split reliably.
ExitCode list(Session& session) {
  const std::vector<IndexDescription> indexes = session.client().indexes();
  for (const auto& [index, library] : indexes) {
    say(index.get_indexID().str() + '\t' + quotedName(library.get_id().view()));
  }
  // Goes to standard error, so a script that reads the list gets no lines for an empty instance.
  if (indexes.empty()) remark("no indexes yet; make one with `orn create NAME FOLDER`");
  return kSuccess;
}

ExitCode info(Session& session) {
  const auto [index, library] = session.client().describe(session.index());
  sayField("index", session.index());
  sayField("title", inUtf8(index.get_title()));
  sayField("description", inUtf8(index.get_description()));
  // Types count from 1 and the table from 0. at() throws for a type outside the table instead of
  // reading past its end.
  sayField("type", kTypeNames.at(index.get_indexType() - 1));
  sayField("sections", index.usesDocumentModel() ? "yes" : "no");
  sayLibrary(library);
  sayField("data", quotedName(index.get_dataPath().view()));
  sayField("work", quotedName(index.get_workPath().view()));
  return kSuccess;
}

ExitCode library(Session& session) {
  sayLibrary(session.client().libraryOf(session.index()));
  return kSuccess;
}

ExitCode status(Session& session) {
  Client& client = session.client();
  // The raw argument decides between one index and all of them. With an index named, a failure
  // goes up to the caller, unlike in the loop below.
  if (!session.arguments.index.empty()) {
    sayStatus(client, session.index());
    return kSuccess;
  }
  sayField("instance", session.instance() + " is running");
  ExitCode code = kSuccess;
  for (const IndexDescription& description : client.indexes()) {
    const std::string name = description.index.get_indexID().str();
    say("");
    try {
      sayStatus(client, name);
    } catch (const KOVException& error) {
      // One index that cannot be reported does not hide the others: its failure is printed, the
      // loop goes on, and the exit code tells that something was wrong.
      complain(name + ": " + session.explain(error, name).what());
      code = kFailure;
    }
  }
  return code;
}

ExitCode messages(Session& session) {
  Client& client = session.client();
  const std::string& name = session.index();
  // The library is needed to turn the ids in the messages back into paths.
  const Documents documents(client.describe(name).library);
  const std::vector<KOVDETDocEntry> messages = client.messages(name);
  for (const auto& [id, reason, text] : messages) {
    say(quotedName(documents.pathOf(id)) + ": " + reason + (text.empty() ? "" : ": " + text));
  }
  // The count goes to standard error, so standard output holds nothing but the messages.
  remark(counted(messages.size(), "indexing message"));

  // Whoever was sent here by a function in error wants to know its reason above all.
  for (const std::string& function : kFunctionNames) {
    if (const auto reason = client.report(name, Session::functionNamed(function)).error) {
      remark(functionOf(function, name) + " is " + inError(*reason));
    }
  }
  return kSuccess;
}

ExitCode clearMessages(Session& session) {
  session.client().call(command::kDeleteIndexingMessages, session.index());
  say("deleted the indexing messages of " + session.index());
  return kSuccess;
}

}  // namespace orn::cli
