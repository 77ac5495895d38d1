/*
 * Runs a real server as a child process of the test and reaches it through a client. Constructing
 * the instance starts the server and waits for its answer, so the other methods can use the client
 * at once. Documents are first written as files below the index's folder and then scheduled by id,
 * and a separate run of a function processes them. The server's log serves as evidence when a
 * start fails and when the instance is destroyed.
 */
#include "tests/support/served_instance.h"

#include <linux/close_range.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "platform/os/file.h"
#include "programs/log.h"
#include "tests/support/sample_index.h"

namespace orn::test {
namespace {

constexpr std::uint16_t kTextWithSections = 16;

}  // namespace

ServedInstance::ServedInstance(std::string_view daemonSettings)
    : TestInstance(daemonSettings, realModules()) {
  startServer();
}

// The log is read while the members still exist, so what the server writes during their
// destruction is not checked. A sanitizer report fails the test here, and as this counts as a
// failure, the log is then printed too.
ServedInstance::~ServedInstance() {
  const std::string text = log();
  const bool sanitizerSpoke =
      text.find("Sanitizer") != text.npos || text.find("runtime error") != text.npos;
  EXPECT_FALSE(sanitizerSpoke);
  if (testing::Test::HasFailure()) std::fprintf(stderr, "%s:\n%s", kLogFileName, text.c_str());
}

// A log that cannot be read counts as empty.
std::string ServedInstance::log() const {
  std::string text;
  return os::readWholeFile(*this / kLogFileName, text) == 0 ? text : "";
}

void ServedInstance::createFileIndex(std::string_view name, KOVIndexType type,
                                     std::string_view model) {
  const std::string folder = pathOf(name, "");
  KOVDirectoryService::create(KOVLocation(folder));
  KOVLibraryInfo library;
  library.set_id(KOVLibID(folder));
  library.set_serverLS(KOVLibraryService("files"));
  KOVIndexInfo index = infoFor(name, type);
  // The flag has to be set before the index is created, whereas the rules are sent afterwards, by
  // the name of the index.
  if (!model.empty()) index.set_indexFlags(kDocumentModelFlag);
  client().createIndex(index, library);
  if (!model.empty())
    client().setIndexingRules(name, kTextWithSections, kUtf8Ccsid, kEnglish, model);
}

// Backslashes in an id separate folders: "a\b" in the index "x" lies at x/documents/a/b below the
// instance.
std::string ServedInstance::pathOf(std::string_view index, std::string_view documentId) const {
  std::string relative(documentId);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return *this / index + "/documents/" + relative;
}

void ServedInstance::addDocuments(
    std::string_view index, const std::vector<std::pair<std::string, std::string>>& documents) {
  KOVDIDList requests;
  for (const auto& [id, text] : documents) {
    writeFile(pathOf(index, id), text);
    requests.add(KOVDocumentID(id), DocumentAction::AddOrReplace);
  }
  // One call schedules all the documents, after the last file has been written.
  client().schedule(index, requests);
}

void ServedInstance::run(std::string_view index, KOVEnumFctCode function) {
  // An error in the result would otherwise go unnoticed, as the caller gets nothing back.
  if (const auto error = client().runToEnd(index, function).error) raise(*error);
}

void ServedInstance::startServer(int tasks) {
  server_.reset();
  server_.emplace([&](Peer&) {
    const std::string program = os::programPath("ornserver");
    // The server gets of our descriptors only its output, as from `orn start`. What the test was
    // handed besides, such as the log that ctest writes and a second ctest replaces, would be held
    // by the server, and taken for its own.
    close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
    execl(program.c_str(), program.c_str(), location().get_value(), std::to_string(tasks).c_str(),
          nullptr);
    // Reached when execl has failed, since it does not return otherwise.
    FAIL() << "cannot run " << program;
  });
  const OsClProcess process(server_->pid());
  const auto answers = [&] {
    // Each attempt replaces the client, and the one that got the answer stays for client().
    // References taken before a restart are no longer valid.
    return errorOf([&] { client_.emplace(location()).call(command::kQueryServer, ""); }) == 0;
  };
  // The wait also ends when the server dies, so a failed start need not use up the time limit. The
  // second look at the process tells that case from an answer.
  if (!eventually([&] { return answers() || !process.isAlive(); }) || !process.isAlive()) {
    throw std::runtime_error("the server does not answer: " + log());
  }
}

int ServedInstance::stopServer() {
  OsClProcess(server_->pid()).signal(SIGTERM);
  return server_->wait();
}

}  // namespace orn::test
