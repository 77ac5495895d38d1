// How many document numbers the files of a generation can stand for.
#include "code/eheaders/file_access.h"
#include "engine/datasets/data_set.h"

namespace orn {
namespace {

// So few are walked through in no time, and most indexes are spared the look at their files.
constexpr std::uint32_t kHarmlessNumbers = 1 << 18;
// A number has an entry in the DIX, or else at least a bit in a list of the DOX.
constexpr std::uint64_t kMostNumbersPerByte = 8;

}  // namespace

bool canAccountFor(SystemCtlBlk& ctl, char generation, std::uint32_t documentNumbers) {
  if (documentNumbers <= kHarmlessNumbers) return true;
  const char physical = generationOf(ctl, {generation, "DOX"}, Names::Logical);
  std::uint64_t bytes = 0;
  for (const auto kind : {"DIX", "DOX"}) {
    const std::string_view name = dataSetFiles({physical, kind}).data;
    bytes += os::fileSize(dataDirectoryOf(ctl.indexNumber).append(name)).value_or(0);
  }
  return documentNumbers <= bytes * kMostNumbersPerByte;
}

}  // namespace orn
