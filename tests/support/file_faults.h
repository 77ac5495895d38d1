// Watches and fails the file operations of the test's own process.
#pragma once

#include <functional>
#include <string_view>

#include "platform/os/file_seam.h"

namespace orn::test {

class SeamBoard;

// While it lives, `decide` sees every operation that changes a file, and answers 0 to let it
// happen or an errno value to fail it. For a rename, `path` is the new name.
class FileFaults {
 public:
  using Decide = std::function<int(os::FileOperation operation, std::string_view path)>;

  explicit FileFaults(Decide decide);
  // Fails every such operation on a path that ends with `suffix`, with EIO.
  FileFaults(os::FileOperation operation, std::string_view suffix);
  FileFaults(const FileFaults&) = delete;
  ~FileFaults();

 private:
  Decide decide_;
};

// For a child process: from now on the board decides, as it does for the programs.
void reportFileOperationsTo(SeamBoard& board);

// Runs `action` in a child process, and kills that with SIGKILL just before its file operation
// number `step`, counted from 0. False when the action ended with fewer operations.
bool killedAtFileOperation(int step, const std::function<void()>& action);

}  // namespace orn::test
