// Removing files from the directories of an index.
#include "code/headers/indexing/index_file_service.h"

#include <algorithm>

#include "platform/os/file.h"

namespace orn {

// Goes on after a failure so that the remaining files are still removed, and reports the first
// error: results 0, 13, 2 give 13.
int KOVIndexFileService::eraseFiles(const KOVLocation& directory, Names names) {
  int firstError = 0;
  for (const std::string_view name : names) {
    const int error = os::removeFile(directory + name);
    if (firstError == 0) firstError = error;
  }
  return firstError;
}

int KOVIndexFileService::eraseWorkFiles(const KOVLocation& directory, Names keep) {
  std::vector<std::string> names;
  // A directory that cannot be listed counts as having nothing to erase.
  if (os::listDirectory(directory.str(), names) != 0) return 0;
  int lastError = 0;
  for (const std::string& name : names) {
    // Names without this prefix are left alone, and a name to keep must match in full. Unlike
    // eraseFiles, the last error is the one returned.
    if (!name.starts_with("orn") || std::ranges::find(keep, name) != keep.end()) continue;
    if (const int error = os::removeFile(directory + name)) lastError = error;
  }
  return lastError;
}

}  // namespace orn
