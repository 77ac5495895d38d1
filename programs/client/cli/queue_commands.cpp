// The subcommands that put requests into the queue of an index, and take them out.
#include <algorithm>
#include <cerrno>

#include "programs/client/cli/commands.h"
#include "programs/client/cli/documents.h"
#include "programs/client/query/search.h"

namespace orn::cli {
namespace {

namespace fs = std::filesystem;

// What a path is that is neither a folder nor a regular file; empty when nothing is there.
std::string kindOf(const fs::path& path) {
  // fs::status follows symbolic links, and with an error code it does not throw. A loop of links
  // shows up as an error rather than as a type, so it is tested before the switch.
  std::error_code error;
  const fs::file_type type = fs::status(path, error).type();
  if (error.value() == ELOOP) return "a loop of symbolic links";
  switch (type) {
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
      return "a device";
    case fs::file_type::not_found:
      // A link whose target is missing is also reported as not found. symlink_status looks at the
      // link itself and tells the two cases apart.
      return fs::is_symlink(fs::symlink_status(path, error)) ? "a symbolic link to nothing" : "";
    default:
      return error ? "unreadable: " + error.message() : "";
  }
}

// What a command is to queue, and how many items it passed over. Any such item makes schedule
// return kFailure, although the rest is queued.
struct Selection {
  std::vector<std::string> ids;
  std::size_t leftOut = 0;
};

Selection filesToAdd(Session& session, const Documents& documents) {
  std::vector<std::string> paths = session.arguments.paths;
  // Without paths, the whole folder of the library is added.
  if (paths.empty()) paths.push_back(documents.folder());
  Selection selection;
  for (const std::string& given : paths) {
    const fs::path path = documents.locateOrComplain(given);
    std::error_code ignored;
    if (!fs::is_directory(path, ignored) && !fs::is_regular_file(path, ignored)) {
      const std::string kind = kindOf(path);
      // An empty kind means that nothing is there. That is thrown and ends the command before
      // anything is queued, unlike a device or a socket, which is merely left out.
      if (kind.empty())
        throw Complaint("there is no file or folder " + quotedName(given), Error::FileOpen);
      // This complaint is built for its wording but not thrown, so the remaining paths are still
      // handled.
      const Complaint leftOut(quotedName(given) + " is " + kind + ", and is left out",
                              Error::DocumentRefused);
      complain(leftOut.what());
      ++selection.leftOut;
      continue;
    }
    selection.leftOut += documents.collect(path, session.instance(), selection.ids);
  }
  return selection;
}

// Only the index still knows what was in a folder that is gone.
void appendIndexedBelow(Session& session, const std::string& group, std::vector<std::string>& ids) {
  // The query holds for every document, whether or not it contains the word, so the search lists
  // all of them. Ranking is off because schedule sorts the ids anyway.
  Search everything{.targets = {{.index = session.index(), .idsAreGroups = true}},
                    .criteria = parseQuery("a OR NOT a"),
                    .ranked = false};
  // An empty group sets no limit, so the whole index is listed.
  if (!group.empty()) everything.targets.front().ids = {group};
  for (const SearchAnswer& answer : runSearch(session.client(), everything)) {
    for (const SearchHit& hit : answer.hits) ids.push_back(hit.id);
  }
}

// A regular file is collected from disk alone. For anything else the index is asked first, and a
// folder that still exists is collected too, so that files on disk which the index does not list
// are included. Ids found both ways are made unique in schedule.
Selection filesToRemove(Session& session, const Documents& documents) {
  Selection selection;
  for (const std::string& given : session.arguments.paths) {
    const fs::path path = documents.locateOrComplain(given);
    const std::size_t before = selection.ids.size();
    std::error_code ignored;
    if (!fs::is_regular_file(path, ignored)) {
      appendIndexedBelow(session, documents.idOf(path), selection.ids);
    }
    // Collecting is also tried when the index knew nothing below the path, as for a regular file,
    // where it was not asked.
    if (selection.ids.size() == before || fs::is_directory(path, ignored)) {
      selection.leftOut += documents.collect(path, session.instance(), selection.ids);
    }
  }
  return selection;
}

// Shared by add and remove. For a library that does not hold files, the arguments are taken as
// document ids unchanged. With 3 ids and 1 item left out, it queues the 3, says so and returns
// kFailure.
ExitCode schedule(Session& session, DocumentAction action) {
  const std::string& name = session.index();
  const bool adds = action == DocumentAction::AddOrReplace;
  const Documents documents(session.client().describe(name).library);
  Selection selection{session.arguments.paths};
  if (documents.areFiles()) selection = (adds ? filesToAdd : filesToRemove)(session, documents);

  std::vector<std::string>& ids = selection.ids;
  // std::unique drops only neighbours that are equal, so the ids must be sorted first. Overlapping
  // paths, such as a folder and a file in it, then give one request per document.
  std::ranges::sort(ids);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  KOVDIDList requests;
  for (const std::string& id : ids) requests.add(KOVDocumentID(id), action);
  // With nothing to queue the server is not called, but the summary still reports a count of 0.
  if (!ids.empty()) session.client().schedule(name, requests);

  std::string summary = "queued " + counted(ids.size(), adds ? "document" : "removal");
  if (selection.leftOut > 0) summary += " and left out " + std::to_string(selection.leftOut);
  if (!ids.empty()) summary += " for the next `orn update " + name + '`';
  say(summary);
  return selection.leftOut == 0 ? kSuccess : kFailure;
}

}  // namespace

ExitCode add(Session& session) { return schedule(session, DocumentAction::AddOrReplace); }

ExitCode remove(Session& session) { return schedule(session, DocumentAction::Delete); }

ExitCode clearQueue(Session& session) {
  session.client().call(command::kClearIndexQueue, session.index());
  say("the queue of " + session.index() + " is empty");
  return kSuccess;
}

}  // namespace orn::cli
