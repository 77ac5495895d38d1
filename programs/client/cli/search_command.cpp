// The subcommand that searches.
#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "platform/documents/document_model.h"
#include "platform/os/file.h"
#include "programs/client/cli/commands.h"
#include "programs/client/cli/documents.h"
#include "programs/client/query/search.h"

namespace orn::cli {
namespace {

// A hit with its id already turned into a path, so that hits of several indexes can be sorted in
// one list.
struct PathHit {
  std::string path;
  std::uint32_t value;
};

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  // The first part is known by its address, not its text, so a repeated word still gets its
  // separator: "a", "b", "a" gives "a b a".
  for (const std::string& part : parts) text += (&part == &parts.front() ? "" : separator) + part;
  return text;
}

// The query is taken by value because its control characters are blanked for display. One blank
// replaces one byte, so a tab or line break cannot push the caret aside and error.place() still
// fits.
void pointAt(const QueryError& error, std::string query) {
  complain(Complaint(std::string("in the query, ") + error.what(), Error::BadRequest).what());
  std::ranges::replace_if(
      query, [](unsigned char byte) { return byte < ' '; }, ' ');
  const auto startsCharacter = [](unsigned char byte) { return (byte & 0xC0) != 0x80; };
  // The place counts bytes but the caret needs characters, so UTF-8 continuation bytes are left
  // out: in `é )` the bracket is at byte 3 and the caret goes to column 2.
  const auto column = std::ranges::count_if(query.substr(0, error.place()), startsCharacter);
  remark("  " + query);
  remark("  " + std::string(column, ' ') + '^');
}

Matching matchingFor(const SearchOptions& options) {
  Matching matching{options.exact,   options.inflect,   options.matchCase,
                    options.soundex, options.thesaurus, options.depth};
  // Any other value, the empty one included, leaves proximity unset, and AND is then written as a
  // plain operator.
  if (options.near == "document") matching.proximity = Item::SameDocument;
  if (options.near == "paragraph") matching.proximity = Item::SameParagraph;
  if (options.near == "sentence") matching.proximity = Item::SameSentence;
  matching.outsideSections = !options.outside.empty();
  const std::string& sections = matching.outsideSections ? options.outside : options.sections;
  // Splitting an empty list would give one empty name, which would then be sent as a section.
  if (!sections.empty()) matching.sections = splitAtCommas(sections);
  return matching;
}

Search searchFor(const SearchOptions& options, const std::string& query) {
  Search search{.matching = matchingFor(options)};
  search.freeText = options.freeText ? query : options.rankBy;
  // Free text is not parsed unless it is empty: parseQuery then complains of a missing word, where
  // otherwise a search without criteria or text would go out.
  if (!options.freeText || query.empty()) search.criteria = parseQuery(query);
  search.ranked = !options.unranked;
  search.lowestValue = options.minScore;
  // A larger limit, say 70000, does not fit the request and leaves mostHits at 0, which asks for
  // all hits; print() then makes the cut.
  if (options.limit <= std::numeric_limits<std::uint16_t>::max()) search.mostHits = options.limit;
  search.interactive = options.interactive;
  return search;
}

class SearchCommand {
 public:
  // The query is parsed here already, so a QueryError can come from the constructor as well as
  // from run(). The search_ member is built from options_ and has to stay declared after it.
  SearchCommand(Session& session, const std::string& query)
      : session_(session),
        options_(session.arguments.search),
        search_(searchFor(options_, query)) {}

  // The indexes come first because they supply what the checks compare with: placed_ for the paths
  // and sections_ for the sections. Both checks are done before anything is asked of the server's
  // search.
  ExitCode run() {
    for (const std::string& name : splitAtCommas(session_.arguments.index)) addIndex(name);
    checkScope();
    if (search_.targets.empty()) return kFailure;
    checkSections();
    for (const SearchAnswer& answer : ask()) take(answer);
    if (anyAnswered_) print();
    // One refusing index makes the exit code a failure even if others answered and their hits have
    // been printed.
    if (anyFailed_) return kFailure;
    return hits_.empty() ? kNoHits : kSuccess;
  }

 private:
  void addIndex(const std::string& name) {
    // An index named twice is searched once; otherwise its hits would be listed and counted
    // double.
    if (documents_.contains(Session::checkedIndexName(name))) return;
    Client& client = session_.client();
    try {
      const auto [index, library] = client.describe(name);
      const Documents& documents = documents_.try_emplace(name, library).first->second;
      const IndexingRules rules = client.indexingRules(name);
      const std::optional<SearchTarget> target = targetIn(name, documents);
      if (!target) return;
      // The first index that yields a target sets type, language and model for the whole request.
      // A language from the command line goes before the one in its rules.
      if (search_.targets.empty()) {
        search_.indexType = index.get_indexType();
        search_.language = session_.arguments.rules.language.value_or(rules.language);
        search_.model = rules.model;
      }
      search_.targets.push_back(*target);
      const KOVDocumentModel model(index.get_dataPath(), rules.model);
      std::ranges::copy(model.sections(), std::inserter(sections_, sections_.end()));
    } catch (const KOVException& error) {
      // A suspended index is reported and left out while the others are still searched; any other
      // error ends the command.
      if (error.code() != Error::IndexSuspended) throw session_.explain(error, name, "search");
      noteRefusal(name, error.code());
    }
  }

  // Nothing when none of the paths of --within is in this index.
  std::optional<SearchTarget> targetIn(const std::string& name, const Documents& documents) {
    const std::vector<std::string>& scope = session_.arguments.paths;
    if (scope.empty()) return SearchTarget{name};
    // Documents that are not files cannot be looked up on disk, so the paths go out unchanged as
    // ids and all count as placed. The first path alone decides whether the list is sent as
    // groups: it is if that path ends with a backslash.
    if (!documents.areFiles()) {
      placed_.insert(scope.begin(), scope.end());
      return SearchTarget{name, scope, scope.front().ends_with('\\')};
    }

    std::vector<Documents::Path> paths;
    for (const std::string& given : scope) {
      // A path that has all documents below it is treated as the folder itself, which leads to the
      // whole index further down.
      const auto path = documents.areAllBelow(given) ? documents.folder() : documents.locate(given);
      if (!path || !os::exists(*path)) continue;
      paths.push_back(*path);
      // The path is noted as it was given, not as it was located, because checkScope() looks for
      // that spelling.
      placed_.insert(given);
    }
    if (std::ranges::count(paths, documents.folder()) > 0) return SearchTarget{name};

    // A request has documents or groups, so a mixture is spelled out as documents.
    SearchTarget target{.index = name, .idsAreGroups = std::ranges::all_of(paths, os::isDirectory)};
    for (const Documents::Path& path : paths) {
      if (target.idsAreGroups) {
        target.ids.push_back(documents.idOf(path));
      } else {
        documents.collect(path, session_.instance(), target.ids);
      }
    }
    // A target without ids would mean the whole index, the opposite of a scope that matched
    // nothing here.
    return target.ids.empty() ? std::nullopt : std::optional(target);
  }

  void checkScope() const {
    for (const std::string& given : session_.arguments.paths) {
      // A path needs to be in one of the indexes only. After a refusal nothing is said to be
      // missing, since the refusing index may be the one that has it.
      if (placed_.contains(given) || anyFailed_) continue;
      throw Complaint(
          "there is no " + quotedName(given) + " in the folder of " + session_.arguments.index,
          Error::BadRequest);
    }
  }

  // To the server, a misspelt section is just one that no document has.
  void checkSections() const {
    for (const std::string& name : search_.matching.sections) checkSection(name);
    if (search_.criteria) checkSectionsOf(*search_.criteria);
  }

  void checkSectionsOf(const QueryNode& node) const {
    for (const std::string& name : node.sections) checkSection(name);
    for (const QueryNode& operand : node.operands) checkSectionsOf(operand);
  }

  void checkSection(const std::string& name) const {
    // Without known sections there is nothing to compare with. The set joins the sections of all
    // targets, so a name passes if a single index has it.
    if (sections_.empty() || sections_.contains(name)) return;
    throw Complaint("there is no section \"" + name + '"', Error::BadRequest,
                    "there are " + joined({sections_.begin(), sections_.end()}, ", "));
  }

  std::vector<SearchAnswer> ask() {
    try {
      return runSearch(session_.client(), search_);
    } catch (const KOVException& error) {
      // The size is tested before front() is used. The name is compared by its beginning, so an
      // insert that holds just the first part of it is recognized too.
      const bool isThesaurus = error.code() == Error::FileOpen && error.inserts().size() == 1 &&
                               options_.thesaurus.starts_with(error.inserts().front());
      if (!isThesaurus) throw;
      throw Complaint("there is no thesaurus " + error.inserts().front(), error.code(),
                      "put a file of that name into " + session_.settings().get_nlpsPath().str());
    }
  }

  void take(const SearchAnswer& answer) {
    // A refused index adds neither matches nor hits, and does not count as an answer.
    if (answer.refusal) return noteRefusal(answer.index, *answer.refusal);
    anyAnswered_ = true;
    matches_ += answer.matches;
    const Documents& documents = documents_.at(answer.index);
    for (const SearchHit& hit : answer.hits) hits_.push_back({documents.pathOf(hit.id), hit.value});
  }

  // An index without documents has no hits, which is worth saying but no failure.
  void noteRefusal(const std::string& name, Error why) {
    complain(session_.explain(KOVException(why), name, "search").what());
    if (why != Error::IndexEmpty) anyFailed_ = true;
  }

  void print() {
    // Hits of equal value stay in the order of the answers, as do those left at 0 because the
    // reply gave no value.
    std::ranges::stable_sort(hits_, std::greater(), &PathHit::value);
    // The request limits each index by itself, so two indexes with a limit of 10 can bring 20
    // hits, which are cut to 10 here.
    if (options_.limit > 0 && hits_.size() > options_.limit) hits_.resize(options_.limit);
    for (const PathHit& hit : hits_) {
      const std::string path = quotedName(hit.path);
      say(options_.scores ? std::to_string(hit.value) + '\t' + path : path);
    }

    std::string count = counted(matches_, "hit");
    // The total is what the servers' answers report, not what was sent: 45 matches with 10 hits
    // kept adds ", 10 shown".
    if (hits_.size() < matches_) count += ", " + std::to_string(hits_.size()) + " shown";
    remark(count);
  }

  Session& session_;
  const SearchOptions& options_;
  Search search_;
  std::map<std::string, Documents> documents_;  // by index
  std::set<std::string> sections_;              // those that any of the indexes has
  std::set<std::string> placed_;                // the paths of --within that any of them holds

  std::vector<PathHit> hits_;
  std::uint64_t matches_ = 0;
  bool anyAnswered_ = false;
  bool anyFailed_ = false;
};

}  // namespace

ExitCode search(Session& session) {
  // The places in a QueryError count bytes of this very string, so the same one must be parsed and
  // shown.
  const std::string query = joined(session.arguments.search.words, " ");
  try {
    return SearchCommand(session, query).run();
  } catch (const QueryError& error) {
    pointAt(error, query);
    return kFailure;
  }
}

}  // namespace orn::cli
