// What a subcommand works with: its arguments, the instance, and a connection to its server.
#pragma once

#include "code/headers/admin/settings.h"
#include "programs/client/api/client.h"
#include "programs/client/cli/arguments.h"
#include "programs/client/cli/complaints.h"
#include "programs/client/cli/output.h"

namespace orn::cli {

enum ExitCode : int { kSuccess = 0, kNoHits = 1, kFailure = 2 };

class Session {
 public:
  explicit Session(const Arguments& arguments) : arguments(arguments) {}

  // Both are made when they are first asked for.
  const KOVSettings& settings();
  Client& client();

  const KOVLocation& instance() { return settings().get_location(); }
  const std::string& index() const { return checkedIndexName(arguments.index); }
  KOVEnumFctCode function() const { return functionNamed(arguments.function); }

  // As `cli::explain`, but for a lost connection the way out depends on whether the server still
  // runs, which is looked up then.
  Complaint explain(const KOVException& error, const std::string& index,
                    const std::string& function = {});

  static const std::string& checkedIndexName(const std::string& name);
  static KOVEnumFctCode functionNamed(const std::string& name);

  const Arguments& arguments;

 private:
  std::optional<KOVSettings> settings_;
  std::optional<Client> client_;
};

// Absolute and without symbolic links. An empty path is the current directory.
KOVLocation directoryAt(const std::string& path);

}  // namespace orn::cli
