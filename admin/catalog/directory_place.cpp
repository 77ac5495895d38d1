// A directory as the file system knows it, whatever path leads there.
#include "admin/catalog/directory_place.h"

#include <algorithm>

#include "platform/os/file_name.h"
#include "platform/os/shared_key.h"

namespace orn {

// With /data on disk and new missing, /data/new/x gives four spots: the identity of /, that of
// /data/, then /data/ with new/ missing, then /data/ with new/x/ missing. Each name keeps its
// slash, so joined names cannot run together.
DirectoryPlace::DirectoryPlace(std::string_view path) : path_(os::resolvedPath(path)) {
  if (!path_.ends_with('/')) path_ += '/';
  std::string along = "/";
  spots_.push_back({os::identityOf(along), ""});
  for (std::size_t start = 1; start < path_.size();) {
    const std::size_t end = path_.find('/', start);
    const std::string name = path_.substr(start, end + 1 - start);
    along += name;
    start = end + 1;
    // Below a directory that is missing, none exists.
    const Spot& parent = spots_.back();
    const std::optional<os::FileIdentity> identity =
        parent.missing.empty() ? os::identityOf(along) : std::nullopt;
    // The Spot is built before push_back can move the vector's storage, which would leave parent
    // dangling.
    spots_.push_back(identity ? Spot{identity, ""} : Spot{parent.existing, parent.missing + name});
  }
}

bool DirectoryPlace::isWithin(const DirectoryPlace& directory) const {
  // The list starts at the root and ends with the place itself, so a place is within itself, and a
  // missing one matches by its ancestor and names.
  return std::ranges::find(spots_, directory.spots_.back()) != spots_.end();
}

bool DirectoryPlace::isSharedObjectsDirectory() const {
  // The root alone has one spot, and the test below needs a parent.
  if (spots_.size() < 2) return false;
  const std::optional<os::FileIdentity> root = os::identityOf(os::kSharedObjectsRoot);
  if (!root) return false;
  const std::string_view path = std::string_view(path_).substr(0, path_.size() - 1);
  const std::string_view name = path.substr(path.rfind('/') + 1);
  if (os::isSharedObjectsDirectoryName(name) && spots_[spots_.size() - 2] == Spot{root, ""}) {
    return true;
  }
  // Another mount of such a directory, under a name of its own.
  const Spot& own = spots_.back();
  std::vector<std::string> names;
  if (!own.missing.empty() || os::listDirectory(os::kSharedObjectsRoot, names) != 0) return false;
  return std::ranges::any_of(names, [&](const std::string& other) {
    return os::isSharedObjectsDirectoryName(other) &&
           os::identityOf(os::kSharedObjectsRoot + other) == own.existing;
  });
}

}  // namespace orn
