// Finding the instance, and checking that it is one that we can work with.
#include "programs/client/cli/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "programs/client/api/instance_control.h"

namespace orn::cli {
namespace {

constexpr char kHowToName[] =
    "name one with -C DIR or ORN_INSTANCE, or make one with `orn init DIR`";

// Even root would not see the shared memory of another user's instance.
void checkIsOurInstance(const KOVLocation& directory) {
  struct stat file = {};
  const bool found = stat((directory + kSettingsFileName).c_str(), &file) == 0;
  if (!found && errno != EACCES) {
    throw Complaint(directory.str() + " is not an instance", Error::FileOpen, kHowToName);
  }
  if (!found || file.st_uid != geteuid()) {
    throw Complaint(directory.str() + " belongs to another user", Error::FileOpen,
                    "run orn as that user");
  }
}

}  // namespace

KOVLocation directoryAt(const std::string& path) {
  const std::string resolved = os::resolvedPath(path.empty() ? "." : path);
  if (!KOVLocation::fits(resolved)) {
    throw Complaint("the path of a directory can have " + std::to_string(KOVLocation::kCapacity) +
                        " bytes, and this one has more: " + resolved,
                    Error::ValueTooLong);
  }
  return KOVLocation(resolved);
}

const KOVSettings& Session::settings() {
  if (settings_) return *settings_;
  const KOVLocation directory = directoryAt(arguments.instance);
  checkIsOurInstance(directory);
  settings_.emplace(directory, true).init();

  // A copy of an instance would otherwise quietly work on the one it was copied from.
  const std::string home = settings_->get_location().str();
  if (directoryAt(home) != directory) {
    throw Complaint("the instance in " + directory.str() + " was made in " + home,
                    Error::SettingsPathMissing, "an instance cannot be moved or copied");
  }
  return *settings_;
}

Client& Session::client() { return client_ ? *client_ : client_.emplace(instance()); }

Complaint Session::explain(const KOVException& error, const std::string& index,
                           const std::string& function) {
  // Only a connection that was made can be lost, so the settings have been read.
  if (error.code() == Error::ConnectionLost && settings_ && serverRuns(instance())) {
    return droppedByServer(error);
  }
  return cli::explain(error, index, function);
}

const std::string& Session::checkedIndexName(const std::string& name) {
  if (name.empty() || !KOVIndexID::fits(name)) {
    throw Complaint("the name of an index has 1 to 8 bytes, unlike \"" + name + '"',
                    Error::BadRequest);
  }
  return name;
}

KOVEnumFctCode Session::functionNamed(const std::string& name) {
  const auto position = std::ranges::find(kFunctionNames, name) - kFunctionNames.begin();
  return static_cast<KOVEnumFctCode>(KOVFCT_SEARCH + position);
}

}  // namespace orn::cli
