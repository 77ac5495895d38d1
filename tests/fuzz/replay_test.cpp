// Each fuzz target on its seeds, and on the inputs in regressions/NAME/ that once showed a fault.
#include "platform/os/file.h"
#include "tests/fuzz/target.h"

namespace orn::test {
namespace {

class Replay : public testing::TestWithParam<NamedTarget> {};

TEST_P(Replay, SeedsAreTakenAndOldFaultsStayMended) {
  const auto target = GetParam().make();
  const std::vector<Bytes> seeds = target->seeds();
  for (const Bytes& seed : seeds) EXPECT_TRUE(target->run(seed)) << "seed " << &seed - &seeds[0];

  const std::string folder = ORN_REGRESSIONS + std::string(GetParam().name) + '/';
  if (!os::exists(folder)) return;
  for (const std::string& name : filesIn(folder)) {
    EXPECT_NO_THROW(target->run(readFile(folder + name))) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(, Replay, testing::ValuesIn(kFuzzTargets),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace orn::test
