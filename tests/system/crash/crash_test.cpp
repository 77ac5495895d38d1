// Every operation meets kills, losses of power and a failing disk at each of its file operations.
//
// The short form takes one step for each kind of trouble, which --gtest_random_seed varies.
#include <gmock/gmock.h>

#include <random>

#include "tests/system/crash/durability.h"
#include "tests/system/crash/rehearsal.h"

namespace orn::test {
namespace {

using enum os::FileOperation;

bool anyStep(os::FileOperation) { return true; }
bool anySync(os::FileOperation operation) {
  return operation == Sync || operation == SyncDirectory;
}
bool endOfCommit(os::FileOperation operation) { return operation == SyncDirectory; }

// GoogleTest builds a fresh fixture for each test, so Killed, PowerLost and DiskFails each
// rehearse the operation once and then play their troubles on that same site.
class AtEveryStep : public testing::TestWithParam<Operation> {
 protected:
  void suffer(const Trouble& trouble) {
    const std::vector<std::size_t> steps = stepsFor(trouble);
    for (const std::size_t step : steps) {
      SCOPED_TRACE(std::string(trouble.name) + " at step " + std::to_string(step) + ", " +
                   describe(rehearsal.steps()[step]));
      // An exception is recorded as a failure of this step, and the loop goes on to the next one.
      EXPECT_NO_THROW(rehearsal.suffer(trouble, step));
    }
    std::printf("%s: %s at %zu of %zu steps\n", GetParam().name, trouble.name, steps.size(),
                rehearsal.steps().size());
  }

  Rehearsal rehearsal{GetParam()};

 private:
  // The result holds indices into rehearsal.steps(), in ascending order, which Rehearsal::suffer
  // takes as they are.
  std::vector<std::size_t> stepsFor(const Trouble& trouble) const {
    std::vector<std::size_t> steps;
    for (std::size_t step = 0; step < rehearsal.steps().size(); ++step) {
      if (trouble.strikesAt(rehearsal.steps()[step].operation)) steps.push_back(step);
    }
    // An operation without a matching step gets an empty list. Returning here also keeps the
    // modulo below from dividing by zero.
    if (longForm() || steps.empty()) return steps;

    // The operation and the trouble are part of the seed, so one random seed picks separately for
    // each pair, and the same seed picks the same step again as long as the list of steps is the
    // same.
    const std::string seed =
        std::to_string(GTEST_FLAG_GET(random_seed)) + GetParam().name + trouble.name;
    std::seed_seq sequence(seed.begin(), seed.end());
    return {steps[std::mt19937(sequence)() % steps.size()]};
  }
};

TEST_P(AtEveryStep, Killed) {
  suffer({"worker killed", Fault::Kill, Sequel::InstanceStaysUp, anyStep});
  suffer({"everything killed", Fault::Kill, Sequel::Restart, anyStep});
  // The kills below need a worker that is a process apart from the server and the daemon.
  if (GetParam().worker != Worker::BackgroundProgram) return;
  suffer({"killed, then deleted", Fault::Kill, Sequel::Deletion, anySync});
  suffer({"server killed", Fault::Kill, Sequel::InstanceStaysUp, endOfCommit, Target::Server});
  suffer({"daemon killed", Fault::Kill, Sequel::Restart, endOfCommit, Target::Daemon});
}

TEST_P(AtEveryStep, PowerLost) {
  // This judges the recorded steps alone; no fault is injected for it.
  EXPECT_THAT(breachesOfOrder(rehearsal.steps()), testing::IsEmpty());
  suffer({"power lost", Fault::Kill, Sequel::PowerLoss, anySync});
}

TEST_P(AtEveryStep, DiskFails) {
  suffer({"one failure", Fault::FailOnce, Sequel::InstanceStaysUp, anyStep});
  suffer({"disk full", Fault::FillDisk, Sequel::InstanceStaysUp, anySync});
  suffer({"disk full, then a restart", Fault::FillDisk, Sequel::Restart, endOfCommit});
}

// GoogleTest requires these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Crash, AtEveryStep, testing::ValuesIn(allOperations()),
                         [](const auto& operation) { return operation.param.name; });

}  // namespace
}  // namespace orn::test
