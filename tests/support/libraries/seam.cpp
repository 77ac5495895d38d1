// "seam.so": preloaded into a program, it puts every file operation before a test's SeamBoard.
#include <fcntl.h>
#include <sys/mman.h>

#include <cstdlib>
#include <ctime>

#include "tests/support/seam_board.h"

namespace {

orn::test::SeamBoard& mapBoard() {
  const int file = open(std::getenv(orn::test::kSeamBoardVariable), O_RDWR | O_CLOEXEC);
  void* memory =
      mmap(nullptr, sizeof(orn::test::SeamBoard), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (memory == MAP_FAILED) std::abort();
  close(file);
  return *static_cast<orn::test::SeamBoard*>(memory);
}

}  // namespace

int orn::os::ornFileSeam(FileOperation operation, const char* path, const char* target) {
  static test::SeamBoard& board = mapBoard();
  return board.take(operation, path, target);
}

// Leaves out the whole seconds of a sleep, and with them the fixed pauses of clear and delete.
// ORN_TIME_SCALE would also shorten the time limits, which a loaded machine then misses.
extern "C" int nanosleep(const timespec* duration, timespec* rest) {
  const timespec shortened{0, duration->tv_nsec};
  errno = clock_nanosleep(CLOCK_MONOTONIC, 0, &shortened, rest);
  return errno == 0 ? 0 : -1;
}
