// Between the paths that a user knows and the ids that an index knows.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/documents/library.h"
#include "platform/services/values.h"

namespace orn::cli {

// The documents of one index. In any library but "files", an id is its own path.
class Documents {
 public:
  using Path = std::filesystem::path;

  explicit Documents(const KOVLibraryInfo& library);

  bool areFiles() const { return areFiles_; }
  const Path& folder() const { return folder_; }

  std::string pathOf(std::string_view id) const;
  // Of a path that `locate` gave; empty for the folder itself. Throws when it can have none.
  std::string idOf(const Path& path) const;

  // What the user means by a path, seen from the current directory or else from the folder. It need
  // not exist. Nothing when it is not in the folder.
  std::optional<Path> locate(const std::string& given) const;
  Path locateOrComplain(const std::string& given) const;
  // Whether that path is the folder, or one of those above it.
  bool areAllBelow(const std::string& given) const;

  // Appends the ids of the regular files at and below the path, but not those of the
  // instance's own. Complains of each that it has to leave out, and returns their number.
  std::size_t collect(const Path& path, const KOVLocation& instance,
                      std::vector<std::string>& ids) const;

 private:
  std::size_t collectFile(const Path& file, std::vector<std::string>& ids) const;

  bool areFiles_;
  Path folder_;
};

}  // namespace orn::cli
