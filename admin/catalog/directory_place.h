// A directory as the file system knows it, whatever path leads there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file.h"

namespace orn {

// Two paths lead to one place when they name the same directory, also through another mount of
// its tree or through a symbolic link. A directory that does not exist yet is the place of its
// nearest existing ancestor and of the names below that, which is where it will be made.
class DirectoryPlace {
 public:
  explicit DirectoryPlace(std::string_view path);

  // Absolute, normalised, with its links resolved and a '/' at the end: the spelling for messages.
  const std::string& path() const { return path_; }

  bool operator==(const DirectoryPlace& other) const {
    return spots_.back() == other.spots_.back();
  }
  // It, or a directory below it.
  bool isWithin(const DirectoryPlace& directory) const;
  // One of this user's directories of shared objects in /dev/shm, or a directory there of their
  // form, which would be taken for one.
  bool isSharedObjectsDirectory() const;

 private:
  struct Spot {
    std::optional<os::FileIdentity> existing;  // of the nearest directory that exists
    std::string missing;                       // the names below it, each followed by '/'
    bool operator==(const Spot&) const = default;
  };

  std::string path_;
  std::vector<Spot> spots_;  // of "/" and of each directory along the path, the place's last
};

}  // namespace orn
