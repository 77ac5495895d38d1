// The subcommands of orn, their options and their help. CLI11 takes long to compile, so this is the
// only file that sees it.
#include "programs/client/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <type_traits>

namespace orn::cli {
namespace {

constexpr std::size_t kHelpColumn = 26;

constexpr char kOverview[] = R"(Example:
  orn init ~/orn && export ORN_INSTANCE=~/orn && orn start
  orn create NOTES ~/notes && orn add NOTES && orn update NOTES
  orn search NOTES 'budget "next year" NOT draft'

`orn SUBCOMMAND --help` says more. The exit code is 0 for success, 1 for no hits, 2 for an error.)";

constexpr char kTypes[] = R"(Types, by name or number:
  1 linguistic   words by their stem: "run" finds "Running"
  2 dual         the same, and exactly as written with `search --exact`
  3 precise      words exactly as written, case included
  4 feature      as linguistic
  5 ngram        any part of the text, in any script, whatever its case
  6 ngram-case   the same, and with its case with `search --match-case`
  7 inflection   words whatever their case, and all their forms with `search --inflect`)";

constexpr char kQueries[] = R"(Queries:
  cat dog                 both words, like cat AND dog
  "black cat"             a phrase
  cat OR dog NOT bird     NOT binds tightest, then AND, then OR
  (cat OR dog) bird       brackets group
  wom?n comput*           one character, any number of characters
  title:cat               only in that section, on an index with a document model

The n-gram types find any part of a text. They offer no masks, sections, free text, --near,
--soundex or --thesaurus.)";

constexpr char kInputTable[] = R"(The table has one rule to a line:
  read EXTENSION text|sections CODEPAGE LANGUAGE     * stands for all other extensions
  skip EXTENSION
  model NAME)";

// CLI11 reads an argument that begins with '[' and ends with ']' as a list wherever it goes to a
// list of values: it drops the brackets and splits at the commas. So that every argument arrives as
// it was typed, such an argument gets a mark at its end while CLI11 reads it, and every value loses
// it again before anything else sees it. An argument that ends with the mark already gets another,
// so that no argument can be taken for a marked one.
//
// After the "--" that ends the options, CLI11 still reads an argument that begins with '-' as an
// option, and a second "--" as the end of the options, once the command has no operand left for
// it. Each of them gets the mark in front, which CLI11 reads as an operand wherever it stands; so
// does an argument that begins with the mark already.
//
// CLI11 also reads "--name=" as "--name" alone, and then takes the next argument for its value. So
// that the empty value is refused as it is when it is given apart, "--name=" for an option that
// takes a value is passed on as "--name" and an empty argument.
constexpr char kMark = '\x1F';

std::vector<std::string> markedArguments(int argc, char** argv,
                                         const std::set<std::string>& takeValues) {
  std::vector<std::string> arguments;
  bool optionsEnded = false;
  for (int index = 1; index < argc; ++index) {
    std::string argument = argv[index];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.starts_with("--") && argument.ends_with('=') &&
               takeValues.contains(argument.substr(0, argument.size() - 1))) {
      arguments.push_back(argument.substr(0, argument.size() - 1));
      argument.clear();  // the value
    } else if (argument.starts_with(kMark) || (optionsEnded && argument.starts_with('-'))) {
      argument.insert(argument.begin(), kMark);
    } else if (argument.starts_with('[') &&
               (argument.ends_with(']') || argument.ends_with(kMark))) {
      argument += kMark;
    }
    arguments.push_back(std::move(argument));
  }
  // CLI11 takes the arguments from the back.
  std::ranges::reverse(arguments);
  return arguments;
}

std::string unmarked(std::string value) {
  if (value.starts_with(kMark)) {
    value.erase(0, 1);
  } else if (value.starts_with('[') && value.ends_with(kMark)) {
    value.pop_back();
  }
  return value;
}

// Also gathers the long names of the options that take a value.
void unmarkEveryValue(CLI::App& app, std::set<std::string>& takeValues) {
  for (CLI::Option* option : app.get_options()) {
    if (option->get_expected_max() == 0) continue;
    option->transform(unmarked);
    for (const std::string& name : option->get_lnames()) takeValues.insert("--" + name);
  }
  for (CLI::App* subcommand : app.get_subcommands({})) unmarkEveryValue(*subcommand, takeValues);
}

// CLI11 reads a number as C does, "010" as 8 and "0x10" as 16, and lets " 5" and "+5" pass. This
// takes decimal digits alone, and gives it their value.
CLI::Validator decimalDigits() {
  return CLI::Validator(
      [](std::string& text) {
        const bool isDecimal = !text.empty() && std::ranges::all_of(text, [](char character) {
          return character >= '0' && character <= '9';
        });
        if (!isDecimal) return "\"" + text + "\" is not a number in decimal digits";
        text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
        return std::string();
      },
      "");
}

// An empty text would otherwise be taken as if the option had not been given.
CLI::Validator nonEmpty() {
  return CLI::Validator(
      [](const std::string& text) { return text.empty() ? "the value is empty" : std::string(); },
      "");
}

template <typename Value>
constexpr bool isNumber = std::is_integral_v<Value> && !std::is_same_v<Value, bool>;
template <typename Value>
constexpr bool isNumber<std::optional<Value>> = isNumber<Value>;

// Help in which options show the names that we give their values, and nothing of CLI11's own.
class PlainHelp : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* option) const override {
    const bool takesValue = option->nonpositional() && option->get_expected_min() > 0;
    const std::string name = option->get_type_name();
    return takesValue ? ' ' + name.substr(0, name.find(':')) : "";
  }
};

class CommandLine {
 public:
  explicit CommandLine(Arguments& arguments) : arguments_(arguments) {
    app_.formatter(std::make_shared<PlainHelp>())->get_formatter()->column_width(kHelpColumn);
    app_.get_formatter()->label("Positionals", "Arguments");
    app_.set_help_flag("-h,--help", "Show this help");
    app_.set_version_flag("--version", "orn " ORN_VERSION, "Show the version of this program");
    addInstanceOption(app_);
    app_.require_subcommand(0, 1);

    declareInstanceCommands();
    declareEverydayCommands();
    declareMaintenanceCommands();
    declareReportCommands();
    declareRuleCommands();
    app_.footer(kOverview);
    unmarkEveryValue(app_, takeValues_);
  }

  Command read(int argc, char** argv) {
    if (const char* instance = std::getenv("ORN_INSTANCE")) arguments_.instance = instance;
    try {
      app_.parse(markedArguments(argc, argv, takeValues_));
    } catch (const CLI::Success& helpOrVersion) {
      std::ostringstream text;
      app_.exit(helpOrVersion, text);
      // CLI11 ends some of them with a line feed, and some not.
      std::cout << text.str() << (text.str().ends_with('\n') ? "" : "\n");
      return nullptr;
    } catch (const CLI::ConversionError& error) {
      const std::string what = error.what();
      throw misuse(what.substr(what.find(':') + 2) + " is not a number in the option's range");
    } catch (const CLI::ParseError& error) {
      throw misuse(error.what());
    }
    if (!chosen_) {
      std::cerr << app_.help();
      throw misuse("a subcommand is required");
    }
    return chosen_;
  }

 private:
  Complaint misuse(std::string what) const {
    const auto given = app_.get_subcommands();
    const std::string name = given.empty() ? "" : given.front()->get_name() + ' ';
    std::vector<std::string> unknown = app_.remaining(true);
    // CLI11 keeps the first "--" among them, though it ends the options rather than being one.
    if (const auto end = std::ranges::find(unknown, "--"); end != unknown.end()) unknown.erase(end);
    if (!unknown.empty()) {
      const char* kind = given.empty() ? "subcommand " : "place for the argument ";
      what = std::string("there is no ") + (unknown[0].starts_with('-') ? "option " : kind) +
             unmarked(unknown[0]);
    }
    return {what, Error::BadRequest, "see `orn " + name + "--help`"};
  }

  void declareInstanceCommands() {
    group_ = "The instance";
    declare("init", init, "Lay out a new instance", "orn init ~/orn");
    current_->add_option("DIR", arguments_.path, "Its directory, which is made if need be");
    declare("start", start, "Start daemon and server; also after a crash", "orn -C ~/orn start");
    option("--tasks", "N", arguments_.tasks,
           "The requests that the server serves at once, 1 to 1000; 8 by default")
        ->check(CLI::Range(1, 1000));
    declare("stop", stop, "Stop all its programs", "orn -C ~/orn stop");
  }

  void declareEverydayCommands() {
    group_ = "Indexing and searching";
    declareCreate();
    declareOnIndex("add", add, "Queue files to be indexed, or indexed again",
                   "orn add DOCS\n  orn add DOCS docs/new.txt docs/drafts");
    current_->add_option("PATH", arguments_.paths, "Files and folders; all when there is none");
    needsFunction("queue");
    declareOnIndex("remove", remove, "Queue files to be taken out of the index",
                   "orn remove DOCS docs/old.txt");
    current_->add_option("PATH", arguments_.paths, "Files and folders, which may be gone already")
        ->required();
    needsFunction("queue");
    declareRun("update", "Do what is queued");
    declareSearch();
  }

  void declareCreate() {
    CreateOptions& options = arguments_.create;
    declare("create", create, "Create an index on a folder",
            "orn create DOCS ./docs\n  orn create NEWS ./news --type dual --model article", kTypes);
    current_->add_option("NAME", arguments_.index, "Up to 8 letters and digits")->required();
    current_->add_option("FOLDER", arguments_.path, "Where its documents are")->required();
    option("--type", "TYPE", options.type, "See below; linguistic by default");
    addRuleOptions();
    option("--title", "TEXT", options.title, "A title, for `orn info`");
    option("--description", "TEXT", options.description, "A description, for `orn info`");
    option("--data-dir", "DIR", options.dataDirectory, "For its files; in the instance by default");
    option("--work-dir", "DIR", options.workDirectory, "For its temporary files; likewise");
    option("--library", "NAME", options.library,
           "Another document library than files; FOLDER is then its id");
  }

  void declareSearch() {
    SearchOptions& options = arguments_.search;
    declare("search", search, "Print the documents that match a query, best first",
            "orn search DOCS 'socket \"error code\" NOT daemon'\n"
            "  orn search DOCS,NEWS --near sentence --limit 10 'cat (dog OR bird)'",
            kQueries);
    needsFunction("search");
    current_->add_option("NAME", arguments_.index, "The index, or several between commas")
        ->required();
    current_->add_option("QUERY", options.words, "See below; best put in single quotes")
        ->required();

    option("-n,--limit", "N", options.limit, "Print only the best N; 0, the default, prints all");
    flag("--scores", options.scores, "Print each hit's score in front of it");
    auto* minScore =
        option("--min-score", "N", options.minScore, "Print no hit with a lower score; 0 to 65535");
    option("--within", "PATH", arguments_.paths, "Only this file or folder; may be repeated")
        ->allow_extra_args(false);
    auto* freeText =
        flag("--free-text", options.freeText, "QUERY is prose: any of its words will do");
    auto* rankBy = option("--rank-by", "TEXT", options.rankBy, "Rank the hits by this free text");
    auto* unranked =
        flag("--unranked", options.unranked, "Leave the hits in the order of the index");
    auto* near = option("--near", "UNIT", options.near,
                        "The terms must share one sentence, paragraph or document")
                     ->check(CLI::IsMember({"sentence", "paragraph", "document"}));
    auto* sections = option("--section", "NAMES", options.sections, "Look only in these sections");
    auto* outside =
        option("--outside", "NAMES", options.outside, "Look only outside these sections");
    auto* soundex = flag("--soundex", options.soundex, "Also find words that sound alike");
    auto* thesaurus = option("--thesaurus", "NAME", options.thesaurus,
                             "Also find the synonyms in the instance's resources/NAME");
    option("--depth", "N", options.depth, "Follow synonyms N steps; 1 by default")
        ->needs(thesaurus);
    auto* inflect =
        flag("--inflect", options.inflect, "Find every form of a word (type inflection)");
    auto* exact = flag("--exact", options.exact, "Find words only as written (type dual)");
    auto* matchCase = flag("--match-case", options.matchCase, "Mind the case (type ngram-case)");
    option("--language", "CODE", arguments_.rules.language, "The query's; the index's by default");
    flag("--interactive", options.interactive,
         "Send the other search command; the hits are the same");

    freeText->excludes(rankBy, unranked, near, outside, soundex, exact, matchCase);
    rankBy->excludes(unranked, outside);
    unranked->excludes(minScore);
    sections->excludes(outside);
    soundex->excludes(thesaurus);
    exact->excludes(matchCase, inflect);
  }

  void declareMaintenanceCommands() {
    group_ = "Maintenance";
    declareRun("reorg", "Merge the updates of an index, to keep it small and quick");
    declareRun("cleanup", "Queue the removal of the documents whose files are gone");
    declareOnIndex("clear", clear, "Take all documents out of an index", "orn clear DOCS");
    declareOnIndex("clear-queue", clearQueue, "Drop what is queued", "orn clear-queue DOCS");
    needsFunction("queue");
    declareOnIndex("clear-messages", clearMessages, "Delete the indexing messages",
                   "orn clear-messages DOCS");
    declareOnIndex("delete", deleteIndex, "Delete an index; its documents stay", "orn delete DOCS");
    declareOnIndex("suspend", suspend, "Take an index out of use, as for a backup",
                   "orn suspend DOCS --queries-only");
    flag("--queries-only", arguments_.queriesOnly, "Go on answering searches");
    declareOnIndex("resume", resume, "Take a suspended index into use again", "orn resume DOCS");
    declareSwitch("disable", disable, "Refuse one function of an index from now on");
    declareSwitch("enable", enable, "Allow a function again");
    declareSwitch("reset", reset, "Take a function out of error");
  }

  void declareReportCommands() {
    group_ = "Reports";
    declare("list", list, "List the indexes and their folders", "orn list");
    declare("status", status, "Show an index's counts, and what its functions are doing",
            "orn status DOCS");
    current_->add_option("NAME", arguments_.index, "The index; all when there is none");
    declareOnIndex("info", info, "Show what an index was created with", "orn info DOCS");
    declareOnIndex("library", library, "Show where its documents come from", "orn library DOCS");
    declareOnIndex("messages", messages, "Show which documents could not be indexed, and why",
                   "orn messages DOCS");
    declare("version", version, "Show the version of the running server", "orn version");
  }

  void declareRuleCommands() {
    group_ = "How documents are read";
    declareOnIndex("rules", rules, "Show the default rule", "orn rules DOCS");
    declareOnIndex("set-rules", setRules, "Change it, for the documents indexed from now on",
                   "orn set-rules DOCS --codepage 1252");
    addRuleOptions();
    declareOnIndex("input-table", inputTable, "Show the rules for each file extension",
                   "orn input-table DOCS", kInputTable);
    declareOnIndex("set-input-table", setInputTable, "Replace them",
                   "(orn input-table DOCS; echo skip png) | orn set-input-table DOCS -",
                   kInputTable);
    current_->add_option("FILE", arguments_.path, "The table; - for standard input")->required();
    declareOnIndex("models", models, "Show the document models that an index can choose from",
                   "orn models NEWS");
  }

  // What follows a call of one of these four adds to the subcommand that it declared.

  void declare(const std::string& name, Command command, const std::string& summary,
               const std::string& example, const std::string& details = {}) {
    current_ = app_.add_subcommand(name, summary)->group(group_);
    current_->footer((details.empty() ? "" : details + "\n\n") + "Example:\n  " + example);
    current_->callback([this, command] { chosen_ = command; });
    addInstanceOption(*current_);
  }

  void declareOnIndex(const std::string& name, Command command, const std::string& summary,
                      const std::string& example, const std::string& details = {}) {
    declare(name, command, summary, example, details);
    current_->add_option("NAME", arguments_.index, "The index")->required();
  }

  void declareRun(const std::string& name, const std::string& summary) {
    declareOnIndex(name, runFunction, summary, "orn " + name + " DOCS");
    flag("--no-wait", arguments_.noWait, "Return as soon as it has started");
    needsFunction(name);
  }

  void declareSwitch(const std::string& name, Command command, const std::string& summary) {
    declareOnIndex(name, command, summary, "orn " + name + " DOCS update");
    current_->add_option("FUNCTION", arguments_.function, "search, queue, update, reorg or cleanup")
        ->required()
        ->check(CLI::IsMember(kFunctionNames));
  }

  void needsFunction(const std::string& function) {
    current_->preparse_callback([this, function](std::size_t) { arguments_.function = function; });
  }

  void addInstanceOption(CLI::App& app) {
    app.add_option("-C", arguments_.instance,
                   "The instance; else $ORN_INSTANCE, else the current directory")
        ->type_name("DIR")
        ->check(nonEmpty());
  }

  void addRuleOptions() {
    RuleOptions& rules = arguments_.rules;
    option("--model", "NAME", rules.model, "The model in ornmodel.ini that names the sections");
    option("--codepage", "CCSID", rules.codePage,
           "1208 (UTF-8), 1200 (UTF-16), 819 (Latin-1), 1252, 850, 437, 37 or 500");
    option("--language", "CODE", rules.language, "6011 is English; no other is stemmed");
  }

  // A number is taken in decimal digits alone, and a text only when it is not empty, whichever
  // option it is for.
  template <typename Value>
  CLI::Option* option(const char* name, const char* valueName, Value& value, const char* help) {
    CLI::Option* added = current_->add_option(name, value, help)->type_name(valueName);
    if constexpr (isNumber<Value>) {
      added->transform(decimalDigits());
    } else {
      added->check(nonEmpty());
    }
    return added;
  }

  CLI::Option* flag(const char* name, bool& value, const char* help) {
    return current_->add_flag(name, value, help);
  }

  Arguments& arguments_;
  std::set<std::string> takeValues_;  // the long names of the options that take a value
  CLI::App app_{"orn indexes folders of text files, and searches them.", "orn"};
  std::string group_;
  CLI::App* current_ = nullptr;
  Command chosen_ = nullptr;
};

}  // namespace

Command readCommandLine(int argc, char** argv, Arguments& arguments) {
  return CommandLine(arguments).read(argc, argv);
}

}  // namespace orn::cli
