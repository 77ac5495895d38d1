// The commands of a server as functions.
#pragma once

#include <functional>
#include <optional>

#include "code/headers/admin/function_status.h"
#include "code/headers/admin/index_info.h"
#include "code/headers/indexing/did_list.h"
#include "platform/documents/error_table.h"
#include "platform/documents/input_table_format.h"
#include "programs/client/api/connection.h"

namespace orn {

struct ServerVersion {
  std::uint16_t version = 0;
  std::uint16_t release = 0;
};

// As much as a reply tells about an index.
struct IndexDescription {
  KOVIndexInfo index;
  KOVLibraryInfo library;
};

struct IndexingRules {
  std::uint16_t format = 0;
  Ccsid ccsid = 0;
  std::uint16_t language = 0;
  std::string model;  // UTF-8; empty for none
};

struct IndexCounts {
  ReportedState state = ReportedState::Active;
  std::uint32_t queued = 0;
  std::uint32_t primaryDocuments = 0;
  std::uint32_t secondaryDocuments = 0;
  std::uint32_t messages = 0;
};

struct FunctionReport {
  bool enabled = false;
  std::optional<Error> error;
  KOVTime lastStart;
  KOVTime lastStop;
  KOVTime runningSince;
};

// A return code other than 0 is raised, with the server's inserts.
class Client {
 public:
  explicit Client(const KOVLocation& instance) : instance_(instance), connection_(instance) {}

  Connection& connection() { return connection_; }
  Reply call(Request& request);
  Reply call(const CommandName& command, std::string_view index);

  void createIndex(const KOVIndexInfo& index, const KOVLibraryInfo& library);
  void setIndexingRules(std::string_view index, std::uint16_t format, Ccsid ccsid,
                        std::uint16_t language, std::string_view model = {});
  void schedule(std::string_view index, const KOVDIDList& requests);
  void suspend(std::string_view index, SuspendMode mode);
  void changeFunction(std::string_view index, KOVEnumFctCode function, FunctionAction action);
  void setInputTable(std::string_view index, const std::vector<InputRule>& rules);

  ServerVersion version();
  std::vector<IndexDescription> indexes();  // with name and library id only
  IndexDescription describe(std::string_view index);
  KOVLibraryInfo libraryOf(std::string_view index);
  IndexingRules indexingRules(std::string_view index);
  std::vector<StoredInputRule> inputTable(std::string_view index);
  std::vector<std::string> modelFileLines(std::string_view index);
  std::vector<KOVDETDocEntry> messages(std::string_view index);
  IndexCounts counts(std::string_view index);
  FunctionReport report(std::string_view index, KOVEnumFctCode function);

  // For the update, the reorganisation and the clean-up.
  void start(std::string_view index, KOVEnumFctCode function);
  // Starts the function, and reports on it once its background program has ended. `meanwhile` is
  // called every few milliseconds.
  FunctionReport runToEnd(std::string_view index, KOVEnumFctCode function,
                          const std::function<void()>& meanwhile = {});

 private:
  KOVLocation instance_;
  Connection connection_;
};

}  // namespace orn
