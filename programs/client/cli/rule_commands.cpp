// The subcommands for the rules by which documents are read.
//
// As text, a document input table has one entry to a line:
//
//   read EXTENSION FORMAT CODEPAGE LANGUAGE     the extension * stands for all others
//   skip EXTENSION
//   model NAME
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/os/file.h"
#include "programs/client/cli/commands.h"

namespace orn::cli {
namespace {

// Stands in the text for kNoExtension. lineFor and ruleIn translate it in opposite directions.
constexpr char kAnyExtension[] = "*";

// Formats other than the two with names are written as numbers. readFormat does not accept such
// numbers, so they can be shown but not entered.
std::string formatName(std::uint16_t format) {
  if (format == kPlainTextFormat) return "text";
  return format == kSectionedTextFormat ? "sections" : std::to_string(format);
}

// Writes a rule in the form that ruleIn reads, so a printed table can be edited and given back.
std::string lineFor(const InputRule& rule) {
  const std::string extension = rule.extension == kNoExtension ? kAnyExtension : rule.extension;
  switch (rule.type) {
    case InputRuleType::Default:
      return "read " + extension + ' ' + formatName(rule.format) + ' ' +
             std::to_string(rule.ccsid) + ' ' + std::to_string(rule.language);
    case InputRuleType::Exclude:
      return "skip " + extension;
    case InputRuleType::DocumentModel:
      return "model " + toUtf8(rule.modelName, rule.ccsid);
  }
  // Begins with '#', so tableIn skips the line as a comment when the table is read in again.
  return "# an entry of the unknown type " + std::to_string(static_cast<int>(rule.type));
}

// Any word but "sections" is first taken for plain text, and the comparison with formatName then
// weeds out the wrong ones: "html" gives the format "text", which differs from "html", so the
// result is false.
bool readFormat(std::istream& words, InputRule& rule) {
  std::string format;
  words >> format >> rule.ccsid >> rule.language;
  rule.format = format == "sections" ? kSectionedTextFormat : kPlainTextFormat;
  return format == formatName(rule.format) && isKnownCodePage(rule.ccsid);
}

// Returns nothing for a line that is not exactly one rule, and leaves it to tableIn to complain
// with the line number.
std::optional<InputRule> ruleIn(const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  std::string name;
  words >> verb >> name;

  InputRule rule;
  if (verb == "model" && name.size() <= kMaxModelName) {
    rule = {.type = InputRuleType::DocumentModel, .ccsid = kUtf8Ccsid, .modelName = name};
  } else if (verb == "skip" || (verb == "read" && readFormat(words, rule))) {
    rule.type = verb == "skip" ? InputRuleType::Exclude : InputRuleType::Default;
    // Keeps what follows the last dot, so ".html" and "page.html" both give "html". Without a dot,
    // rfind returns npos, and adding 1 wraps it to 0, which keeps the whole name.
    rule.extension = name == kAnyExtension ? kNoExtension : name.substr(name.rfind('.') + 1);
  } else {
    return std::nullopt;
  }
  // The first test catches missing words, as in "skip" alone. The second tries to read one more
  // word and must fail, which refuses "skip a b". They must stay in this order, since the extra
  // read sets the fail state itself.
  const bool isWhole = !words.fail() && !(words >> name);
  return isWhole ? std::optional(rule) : std::nullopt;
}

std::vector<InputRule> tableIn(std::istream& text) {
  std::vector<InputRule> rules;
  int number = 0;
  for (std::string line; std::getline(text, line);) {
    // Blank lines and comments are counted as well, so the number in a complaint matches the line
    // in the user's file.
    ++number;
    // The carriage return is included so that an empty line of a file with CRLF line ends counts
    // as blank.
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    const std::optional<InputRule> rule = ruleIn(line);
    if (!rule) {
      throw Complaint("line " + std::to_string(number) + " is not a rule: " + line,
                      Error::BadRequest, "see `orn set-input-table --help`");
    }
    rules.push_back(*rule);
  }
  if (rules.empty()) throw Complaint("there is no rule in the table", Error::BadRequest);
  return rules;
}

}  // namespace

// Used by create and by setRules. Without any option it returns before calling the server, so the
// rules stay as they are.
void applyRuleOptions(Session& session) {
  const RuleOptions& options = session.arguments.rules;
  if (options.codePage && !isKnownCodePage(*options.codePage)) {
    raise(Error::UnknownCodePage, *options.codePage);
  }
  if (!options.codePage && !options.language && options.model.empty()) return;
  // The server takes all rules at once, so the present ones are read first and fill in for each
  // option that was not given. With just a language given, format, code page and model are sent
  // back unchanged.
  const IndexingRules old = session.client().indexingRules(session.index());
  session.client().setIndexingRules(
      session.index(), old.format, options.codePage.value_or(old.ccsid),
      options.language.value_or(old.language), options.model.empty() ? old.model : options.model);
}

ExitCode rules(Session& session) {
  const IndexingRules rules = session.client().indexingRules(session.index());
  sayField("format", formatName(rules.format));
  sayField("codepage", std::to_string(rules.ccsid));
  sayField("language", std::to_string(rules.language));
  sayField("model", rules.model);
  return kSuccess;
}

ExitCode setRules(Session& session) {
  applyRuleOptions(session);
  // Reads the rules from the server again, so what is printed is what now holds, not what was
  // asked for.
  return rules(session);
}

ExitCode inputTable(Session& session) {
  for (const InputRule& rule : session.client().inputTable(session.index())) say(lineFor(rule));
  return kSuccess;
}

ExitCode setInputTable(Session& session) {
  const std::string& path = session.arguments.path;
  std::ifstream file;
  // For "-" the file stays unopened. fail() is then false, so no error is raised, and is_open() is
  // false too, so standard input is read below.
  if (path != "-") file.open(path);
  if (file.fail()) raise(Error::FileOpen, path, os::errorText(errno));
  // The whole table is parsed before setInputTable runs, so a bad line throws while the old table
  // is still in place.
  session.client().setInputTable(session.index(), tableIn(file.is_open() ? file : std::cin));
  return inputTable(session);
}

ExitCode models(Session& session) {
  const std::vector<std::string> lines = session.client().modelFileLines(session.index());
  for (const std::string& line : lines) say(line);
  if (lines.empty()) remark(session.index() + " was created without a document model");
  return kSuccess;
}

}  // namespace orn::cli
