// A real instance with the real server and the real index modules.
#pragma once

#include "programs/client/api/client.h"
#include "tests/support/instance.h"

namespace orn::test {

// The server is killed with the test, also with one that crashes. It keeps the ORN_TIME_SCALE that
// it was started under, and passes it on to the background programs.
class ServedInstance : public TestInstance {
 public:
  explicit ServedInstance(std::string_view daemonSettings = {});
  ~ServedInstance();

  Client& client() { return *client_; }  // a new one after every start of the server
  std::string log() const;

  // An index on the folder NAME/documents/ below the instance. With a model ("article": title,
  // author, body) its documents are read as text with sections.
  void createFileIndex(std::string_view name, KOVIndexType type = kDefaultIndexType,
                       std::string_view model = {});
  std::string pathOf(std::string_view index, std::string_view documentId) const;
  // Writes the documents, given as id and text, and schedules them.
  void addDocuments(std::string_view index,
                    const std::vector<std::pair<std::string, std::string>>& documents);
  // Runs the function to its end, and raises the error that it ends in.
  void run(std::string_view index, KOVEnumFctCode function = KOVFCT_UPDATE);

  void startServer(int tasks = 8);  // returns when it answers
  int stopServer();                 // SIGTERM; returns the exit code
  ChildProcess& server() { return *server_; }

 private:
  std::optional<ChildProcess> server_;
  std::optional<Client> client_;
};

}  // namespace orn::test
