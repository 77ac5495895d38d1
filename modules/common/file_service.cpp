// Removing the data sets of a generation.
#include "modules/common/file_service.h"

#include <cerrno>

#include "code/eheaders/data_sets.h"
#include "code/eheaders/logical_files.h"
#include "platform/os/file.h"

namespace orn {

// Generation 1 makes clearFiles drop 'A' and '1', generation 2 'B' and '2', so both passes
// together cover every character that drop is given.
void DataSetFileService::deleteFiles() {
  for (const KOVActiveDB generation : {kGeneration1, kGeneration2}) {
    clearFiles(generation, generation, generation);
  }
  // Deleting kills a run that is under way, and no later one will clear up after it.
  removeAbandonedWorkFiles(get_info().get_workPath().str());
}

void DataSetFileService::clearFiles(KOVActiveDB primary, KOVActiveDB update, KOVActiveDB) {
  dropPrimaryGeneration(primary);
  dropUpdateGeneration(update);
}

void DataSetFileService::dropPrimaryGeneration(KOVActiveDB generation) {
  if (generation != kNoGeneration) drop(generation == kGeneration1 ? 'A' : 'B');
}

void DataSetFileService::dropUpdateGeneration(KOVActiveDB generation) {
  if (generation != kNoGeneration) drop(generation == kGeneration1 ? '1' : '2');
}

void DataSetFileService::drop(char generation) {
  const KOVLocation& directory = get_info().get_dataPath();
  // Comes before the removal, because kept sessions may have these files open. Sessions in use are
  // ended once they are given back.
  sessions_.forget(directory);
  for (const auto kind : {"DIC", "DIL", "DIX", "DEX", "DOX", "COX", "FIX", "CAN"}) {
    const DataSetFiles files = dataSetFiles({generation, kind});
    for (const std::string_view name : {files.data, files.key}) {
      // An empty name is skipped and a missing file counts as removed, so a drop that failed
      // halfway can be repeated. Any other error leaves the remaining kinds untouched.
      const int error = name.empty() ? 0 : os::removeFile(directory + name);
      if (error != 0 && error != ENOENT) raise(Error::FileRemove, directory + name);
    }
  }
}

}  // namespace orn
