// What a test shares with the programs into which it has preloaded "seam.so": a list of their file
// operations, and the fault that awaits them at one of these.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <span>

#include "platform/os/file_seam.h"

namespace orn::test {

// Names the file that holds the board.
inline constexpr char kSeamBoardVariable[] = "ORN_TEST_SEAM_BOARD";

struct FileStep {
  static constexpr off_t kMissing = -1;

  os::FileOperation operation;
  int process;
  off_t sizeBefore;
  char path[300];
  char target[300];  // of a rename
};

enum class Fault {
  None,
  Kill,      // SIGKILL just before the step
  FailOnce,  // EIO
  FillDisk,  // ENOSPC, also for every later step that needs room
};

// Starts as all zeros, in memory that every process has mapped.
class SeamBoard {
 public:
  // Lists the steps from here on. A kill hits `victim`, or else the process that takes the step.
  void watch(Fault fault = Fault::None, std::size_t step = 0, int victim = 0) {
    fault_ = fault;
    faultyStep_ = step;
    victim_ = victim;
    count_ = 0;
    watching_ = true;
  }
  void stopWatching() { watching_ = false; }
  std::span<const FileStep> steps() const { return std::span(steps_).first(count_); }

  // What the seam answers.
  int take(os::FileOperation operation, const char* path, const char* target) {
    if (!watching_) return 0;
    const std::size_t number = count_++;
    describe(steps_.at(number), operation, path, target);
    if (fault_ == Fault::Kill && number == faultyStep_) kill(victim_ ? victim_ : getpid(), SIGKILL);
    if (fault_ == Fault::FailOnce && number == faultyStep_) return EIO;
    if (fault_ == Fault::FillDisk && number == faultyStep_) return ENOSPC;
    return fault_ == Fault::FillDisk && number > faultyStep_ && needsRoom(operation) ? ENOSPC : 0;
  }

 private:
  static void describe(FileStep& step, os::FileOperation operation, const char* path,
                       const char* target) {
    struct stat status;
    step.operation = operation;
    step.process = getpid();
    step.sizeBefore = stat(path, &status) == 0 ? status.st_size : FileStep::kMissing;
    std::snprintf(step.path, sizeof step.path, "%s", path);
    std::snprintf(step.target, sizeof step.target, "%s", target ? target : "");
  }

  static bool needsRoom(os::FileOperation operation) {
    using enum os::FileOperation;
    return operation == Write || operation == Sync || operation == MakeDirectory;
  }

  std::atomic<bool> watching_;
  Fault fault_;
  std::size_t faultyStep_;
  int victim_;
  std::atomic<std::size_t> count_;
  std::array<FileStep, 4096> steps_;
};

}  // namespace orn::test
