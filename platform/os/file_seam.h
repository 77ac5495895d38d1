// The seam at which tests watch, fail or interrupt every operation that changes a file.
#pragma once

namespace orn::os {

enum class FileOperation {
  Create,  // an open that may create or empty the file
  Write,
  Truncate,
  Sync,
  Close,  // of a file open for writing
  Rename,
  Remove,
  MakeDirectory,
  RemoveDirectory,
  SyncDirectory,
};

// Nothing in orn defines this function. When a test program or a preloaded library does, it is
// called before each operation, and an answer other than 0 is the errno value that the operation
// fails with instead of being done. `target` is null except for a rename.
extern "C" [[gnu::weak]] int ornFileSeam(FileOperation operation, const char* path,
                                         const char* target);

}  // namespace orn::os
