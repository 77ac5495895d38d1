// The errors that a user can do something about.
#include "programs/client/cli/complaints.h"

#include <string_view>

namespace orn::cli {
namespace {

// A resume in the middle of a clear would let requests be acknowledged that the clear then erases.
constexpr std::string_view kSuspended =
    "a clear or a delete that runs suspends it for a few seconds and ends that itself, so try "
    "again then; resume it with `orn resume {index}` only if `orn suspend` suspended it";

// In both texts, {index} and {function} are the names as they are typed, {run} is functionOf them,
// and {error} is the error's own sentence with its inserts.
constexpr struct Advice {
  // explain takes the first entry whose code matches, so a second entry for the same code would
  // never be reached.
  Error code;
  // A sentence that is only {error} keeps the error's own words. One that opens with {run} needs a
  // function name, and explain tests for that opening, so {run} has to stay at the very start.
  std::string_view sentence;
  // Goes through the same filling as the sentence, so it may use the same placeholders. It follows
  // the code after a semicolon and therefore starts in lower case and has no full stop.
  std::string_view wayOut;
} kAdvice[] = {
    {Error::NoServer, "the instance is not running", "start it with `orn start`"},
    {Error::SegmentNotFound, "{error}", "start it with `orn start`"},
    {Error::InstanceStopping, "{error}", "start it again with `orn start`"},
    {Error::ConnectionLost, "{error}",
     "the server has ended; see orn.log in the instance, then `orn start`"},
    {Error::ProcessStart, "{error}", "see orn.log in the instance"},
    {Error::TimedOut, "{error}", "`orn start` brings back what is missing of the instance"},
    {Error::SettingsPathMissing, "{error}", "see ornsrv.ini in the instance"},
    {Error::UnknownLanguage, "{error}", "see ornsrv.ini in the instance"},
    {Error::CatalogFull, "{error}", "raise MaxIndexEntries in ornsrv.ini, then stop and start"},
    {Error::MasterCacheFull, "{error}", "try again, or raise MaxMtEntries in ornsrv.ini"},

    {Error::IndexNotFound, "there is no index {index}", "`orn list` shows those there are"},
    {Error::DeleteNotFound, "there is no index {index}", "`orn list` shows those there are"},
    {Error::IndexExists, "there is already an index {index}",
     "choose another name, or `orn delete {index}`"},
    {Error::DirectoryInUse, "{error}", "choose others with --data-dir and --work-dir"},
    {Error::SameDataAndWorkPath, "{error}",
     "choose others with --data-dir and --work-dir, or another folder"},
    {Error::IndexEmpty, "{index} holds no documents yet",
     "`orn add {index}`, then `orn update {index}`"},
    {Error::IndexSuspended, "{index} is suspended", kSuspended},
    {Error::IndexNotUpdatable, "{index} is suspended", kSuspended},
    {Error::AlreadySuspended, "{index} is suspended", kSuspended},
    {Error::EngineAccess, "{error}", "if its files are damaged, `orn clear` it and fill it anew"},
    {Error::IndexResourceBusy, "{index} is switching to new files", "try again in a moment"},

    {Error::FunctionDisabled, "{run} is disabled",
     "enable it with `orn enable {index} {function}`"},
    {Error::FunctionInError, "{run} is in error",
     "`orn status {index}` says why; mend that, then `orn reset {index} {function}`"},
    {Error::FunctionBusy, "{index} is busy", "`orn status {index}` shows what is running"},
    {Error::QueueOutOfStep, "{error}", "`orn clear-queue {index}`, then add the documents again"},
    {Error::QueueUnknownRecord, "{error}",
     "`orn clear-queue {index}`, then add the documents again"},

    {Error::NoIndexingRules, "{error}", "name one with `orn set-rules {index} --model NAME`"},
    {Error::UnknownDocumentModel, "{error}", "`orn models {index}` shows those it has"},
    {Error::ModelNotForIndex, "{error}", "create another with --model"},
    {Error::SectionsWithoutModel, "{error}",
     "put a word with a colon in quotes, or create an index with --model"},
    {Error::IncompatibleIndexTypes, "{error}", "search them one by one"},
    {Error::FeatureUnavailable, "{error}", "`orn search --help` says which type offers what"},
    {Error::PreciseSearchUnavailable, "{error}", "create one with --type dual or precise"},
};

// Replaces in place every occurrence of a placeholder, whether the value is longer, shorter or
// empty.
void replaceAll(std::string& text, std::string_view name, const std::string& value) {
  // The search goes on behind the inserted value, not at its start. A value that itself contains
  // the placeholder is thus left as it is, and the loop ends.
  for (auto at = text.find(name); at != text.npos; at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
}

// The error's text without its last bracket, since withCode appends the code in brackets again.
// "cannot open a (b) (7)" becomes "cannot open a (b)".
std::string sentenceOf(const KOVException& error) {
  const std::string_view text = error.what();
  // Searching from the end spares brackets that come earlier in the text. Without any " (" rfind
  // gives npos, and substr then keeps the whole text.
  return std::string(text.substr(0, text.rfind(" (")));
}

// Builds the one line that the user reads: for code 7, "sentence (7); way out", or just "sentence
// (7)" when there is no way out.
std::string withCode(const std::string& sentence, Error code, const std::string& wayOut) {
  const std::string text = sentence + " (" + std::to_string(static_cast<unsigned>(code)) + ")";
  return wayOut.empty() ? text : text + "; " + wayOut;
}

}  // namespace

// The text is complete once it is constructed; what() returns it with code and way out, so a
// caller prints it as it is and adds neither.
Complaint::Complaint(const std::string& sentence, Error code, const std::string& wayOut)
    : runtime_error(withCode(sentence, code, wayOut)) {}

// Looks the code up in kAdvice and fills both texts of the entry with the names given. The error's
// code is kept in the result in every case.
Complaint explain(const KOVException& error, const std::string& index,
                  const std::string& function) {
  const auto filled = [&](std::string_view pattern) {
    std::string text(pattern);
    // {run} is filled even when function is empty, which gives an odd phrase, but the branch below
    // keeps the entries that use it from being filled then.
    replaceAll(text, "{run}", functionOf(function, index));
    replaceAll(text, "{index}", index);
    replaceAll(text, "{function}", function);
    // Comes last because an error's sentence can carry inserts from outside: a "{index}" within it
    // is no longer replaced.
    replaceAll(text, "{error}", sentenceOf(error));
    return text;
  };
  for (const Advice& advice : kAdvice) {
    if (advice.code != error.code()) continue;
    // Without a function neither the sentence nor a command such as `orn enable {index}
    // {function}` could be completed. The error's own sentence is used instead, and `orn status`
    // leads to the function concerned.
    if (function.empty() && advice.sentence.starts_with("{run}")) {
      return {sentenceOf(error), error.code(), filled("see `orn status {index}`")};
    }
    return {filled(advice.sentence), error.code(), filled(advice.wayOut)};
  }
  // A code without an entry still gets its sentence and number, only no way out.
  return {sentenceOf(error), error.code()};
}

// Does not go through explain, because the entry for ConnectionLost there advises `orn start`,
// which is no help while the server runs.
Complaint droppedByServer(const KOVException& lost) {
  return {sentenceOf(lost), lost.code(),
          "the server dropped the request, and orn.log in the instance says why; it may be sent "
          "again"};
}

// Any name but these two is put in as it is typed, so "update" and "DOCS" give "the update of
// DOCS".
std::string functionOf(const std::string& function, const std::string& index) {
  if (function == "reorg") return "the reorganisation of " + index;
  if (function == "cleanup") return "the clean-up of " + index;
  return "the " + function + " of " + index;
}

}  // namespace orn::cli
