/*
 * Answers the file seam, which is asked about an operation on a file and gets 0 to let it happen
 * or an errno value to fail it. A board, once set, decides alone; otherwise the living FileFaults
 * does, and with neither the answer is 0. Both are plain globals of the process, so a forked child
 * starts with copies and its changes do not reach the test.
 */
#include "tests/support/file_faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/seam_board.h"

namespace orn::test {
namespace {

// Points into the living FileFaults. The destructor sets it to null rather than to an earlier one,
// so two must not overlap.
const FileFaults::Decide* active = nullptr;
SeamBoard* activeBoard = nullptr;

}  // namespace

FileFaults::FileFaults(Decide decide) : decide_(std::move(decide)) { active = &decide_; }

FileFaults::FileFaults(os::FileOperation failing, std::string_view suffix)
    : FileFaults([failing, suffix = std::string(suffix)](auto operation, std::string_view path) {
        return operation == failing && path.ends_with(suffix) ? EIO : 0;
      }) {}

FileFaults::~FileFaults() { active = nullptr; }

void reportFileOperationsTo(SeamBoard& board) { activeBoard = &board; }

bool killedAtFileOperation(int step, const std::function<void()>& action) {
  ChildProcess child([&](Peer&) {
    // With step 2, the first two operations see 2 and 1 and go on, and the third sees 0 and dies
    // before it happens. The count runs down in the child's memory only.
    const FileFaults faults([&](auto, auto) { return step-- == 0 ? std::raise(SIGKILL) : 0; });
    action();
  });
  const bool killed = child.wait() == 128 + SIGKILL;
  EXPECT_TRUE(killed || child.wait() == 0) << "the child ended with " << child.wait();
  return killed;
}

}  // namespace orn::test

int orn::os::ornFileSeam(FileOperation operation, const char* path, const char* target) {
  if (test::activeBoard) return test::activeBoard->take(operation, path, target);
  return test::active ? (*test::active)(operation, target ? target : path) : 0;
}
