// The subcommands that create, empty, delete, suspend and switch an index.
#include <algorithm>
#include <cctype>

#include "code/headers/admin/instance_layout.h"
#include "platform/documents/document_model.h"
#include "platform/documents/library.h"
#include "platform/os/file.h"
#include "programs/client/cli/commands.h"
#include "programs/client/cli/documents.h"

namespace orn::cli {
namespace {

// Stricter than the server, because the name also becomes that of a directory.
void checkNewName(const std::string& name) {
  // The byte is taken as unsigned because std::isalnum is undefined for negative values. Bytes
  // from 0x80 up pass, so names in UTF-8 are accepted.
  const auto isPlain = [](unsigned char byte) {
    return std::isalnum(byte) || byte == '_' || byte == '-' || byte == '.' || byte >= 0x80;
  };
  // A leading dot or hyphen and two dots in a row are refused even though each character is plain,
  // because such a name could be read as a relative path or as an option. So "a.b" passes, while
  // "a..b", ".a" and "a/b" do not.
  if (!std::ranges::all_of(name, isPlain) || name.starts_with('.') || name.starts_with('-') ||
      name.find("..") != std::string::npos) {
    throw Complaint('"' + name + "\" cannot be the name of an index", Error::BadRequest,
                    "use letters, digits and _");
  }
}

// Types are numbered from 1, so type n has its name at kTypeNames[n - 1], and 0 is no type. The
// number itself is accepted too, but just as std::to_string writes it: "2" matches and "02" does
// not.
KOVIndexType typeNamed(const std::string& name) {
  for (KOVIndexType type = 1; type <= kTypeNames.size(); ++type) {
    if (name == kTypeNames[type - 1] || name == std::to_string(type)) return type;
  }
  throw Complaint("there is no index type " + name, Error::BadIndexProperty,
                  "`orn create --help` lists the types");
}

// What a killed create or delete has left under that name stays in the way, so it is passed by.
std::string unusedHome(const KOVLocation& instance, const std::string& name) {
  // With "docs" and "docs~2" already there, the result is "docs~3/" below the directory of
  // indexes. checkNewName refuses '~', so a numbered home cannot clash with the plain name of
  // another new index. The home is just chosen here, not made.
  const std::string first = instance + kIndexesDirectory + name;
  std::string home = first;
  for (int number = 2; os::exists(home); ++number) home = first + '~' + std::to_string(number);
  return home + '/';
}

// Called after the server has deleted the index, with the paths that were read before. Each pass
// tries the directory and then its parent, because the home is shared by both and cannot be empty
// until both are gone.
void removeEmptyHome(const KOVLocation& instance, const KOVIndexInfo& index) {
  for (const KOVLocation& directory : {index.get_dataPath(), index.get_workPath()}) {
    // A directory that was chosen with an option may lie anywhere and belongs to the user. Paths
    // that do not begin with the instance's own directory of indexes are therefore passed over,
    // and so are their parents.
    if (!directory.view().starts_with(instance + kIndexesDirectory)) continue;
    os::removeDirectory(directory.str());
    os::removeDirectory(os::normalizedPath(directory + ".."));
  }
}

// The length is tested before the value is built, so a text that is too long is reported under the
// name of the option it came from.
template <typename Text>
Text textFor(const char* option, const std::string& text) {
  if (!Text::fits(text)) raise(Error::ValueTooLong, option);
  return Text(text);
}

// Fills in the description that createIndex sends. Data and work share one home unless an option
// names another place: with a data directory given, just "work" falls back to the home.
KOVIndexInfo newIndex(Session& session) {
  const CreateOptions& options = session.arguments.create;
  const std::string home = unusedHome(session.instance(), session.index());
  // Captures the home by reference and appends "data" or "work" to it, relying on the slash with
  // which unusedHome ends its result.
  const auto directory = [&](const std::string& chosen, const char* name) {
    return directoryAt(chosen.empty() ? home + name : chosen);
  };
  KOVIndexInfo index{KOVIndexID(session.index())};
  index.set_indexType(typeNamed(options.type));
  index.set_dataPath(directory(options.dataDirectory, "data"));
  index.set_workPath(directory(options.workDirectory, "work"));
  index.set_title(textFor<KOVIdxTitle>("--title", options.title));
  index.set_description(textFor<KOVIdxDescription>("--description", options.description));
  // Only the flag goes into the description of the index. The name of the model follows later,
  // when create calls applyRuleOptions.
  if (!session.arguments.rules.model.empty()) index.set_indexFlags(kDocumentModelFlag);
  return index;
}

// The argument path means a folder for the files library, which must exist and is stored in the
// form that directoryAt gives it. For other libraries it is an identifier of their own and is
// passed on as typed.
KOVLibraryInfo newLibrary(const Arguments& arguments) {
  std::string id = arguments.path;
  if (arguments.create.library == kFilesLibrary) {
    if (!os::isDirectory(id))
      throw Complaint("there is no folder " + quotedName(id), Error::FileOpen);
    id = directoryAt(id).str();
  }
  // The library is looked for here, so a missing one is reported by its file name before the
  // server is asked for anything.
  const std::string file = documentLibraryPath(arguments.create.library);
  if (!os::exists(file)) raise(Error::LibraryService, file);

  KOVLibraryInfo library;
  library.set_id(textFor<KOVLibID>("FOLDER", id));
  library.set_serverLS(textFor<KOVLibraryService>("--library", arguments.create.library));
  return library;
}

// The rules are set after the creation, and a failure then would leave half an index.
void checkRules(const KOVLocation& instance, const RuleOptions& rules) {
  // The code page is optional, and one that was not given is not checked. applyRuleOptions repeats
  // this test, since it is also reached without going through create.
  if (rules.codePage && !isKnownCodePage(*rules.codePage)) {
    raise(Error::UnknownCodePage, *rules.codePage);
  }
  // A model without sections is treated like one that does not exist.
  if (!rules.model.empty() && KOVDocumentModel(instance, rules.model).sections().empty()) {
    throw Complaint("there is no document model " + rules.model, Error::UnknownDocumentModel,
                    "describe it in " + (instance + kModelFileName));
  }
}

// The outcome is appended directly to the name of the function, so it must begin with a space.
ExitCode changeFunction(Session& session, FunctionAction action, const char* outcome) {
  session.client().changeFunction(session.index(), session.function(), action);
  say(functionOf(session.arguments.function, session.index()) + outcome);
  return kSuccess;
}

}  // namespace

// The order matters: the name, the rules, the directories and the library are all checked before
// createIndex, so a refusal up to there leaves nothing behind. The rules can be applied only
// afterwards, because they are set on an index that exists.
ExitCode create(Session& session) {
  const std::string& name = session.index();
  checkNewName(name);
  checkRules(session.instance(), session.arguments.rules);
  const KOVIndexInfo index = newIndex(session);
  const KOVLibraryInfo library = newLibrary(session.arguments);

  session.client().createIndex(index, library);
  applyRuleOptions(session);
  say("created " + name + " on " + quotedName(library.get_id().view()));
  return kSuccess;
}

ExitCode deleteIndex(Session& session) {
  const std::string& name = session.index();
  KOVIndexInfo index;
  try {
    // The paths must be fetched before the deletion, since the server can no longer describe the
    // index afterwards.
    index = session.client().describe(name).index;
  } catch (const KOVException&) {
    // An index that is too damaged to be described may still be deleted.
  }
  withProgress("deleting " + name, [&] { session.client().call(command::kDeleteIndex, name); });
  // Reached only if the deletion did not throw, so the directories of an index that is still there
  // are not touched.
  removeEmptyHome(session.instance(), index);
  say("deleted " + name);
  return kSuccess;
}

ExitCode clear(Session& session) {
  const std::string& name = session.index();
  withProgress("clearing " + name, [&] { session.client().call(command::kClearIndex, name); });
  say("cleared " + name);
  return kSuccess;
}

ExitCode suspend(Session& session) {
  const std::string& name = session.index();
  const bool queriesOnly = session.arguments.queriesOnly;
  const SuspendMode mode = queriesOnly ? SuspendMode::QueriesOnly : SuspendMode::Completely;
  withProgress("suspending " + name, [&] { session.client().suspend(name, mode); });
  say("suspended " + name + (queriesOnly ? " for all but searches" : ""));
  return kSuccess;
}

ExitCode resume(Session& session) {
  session.client().call(command::kResumeIndex, session.index());
  say(session.index() + " is active");
  return kSuccess;
}

ExitCode enable(Session& session) {
  return changeFunction(session, FunctionAction::Enable, " is enabled");
}

ExitCode disable(Session& session) {
  return changeFunction(session, FunctionAction::Disable, " is disabled");
}

ExitCode reset(Session& session) {
  return changeFunction(session, FunctionAction::ResetError, " is out of error");
}

}  // namespace orn::cli
