// The inverter's runs.
#include "modules/common/store/inverter.h"

#include <algorithm>
#include <utility>

#include "modules/common/store/keys.h"

namespace orn {

// Closes documents and passes the collected lists on, to the work file when memory is full and to
// the caller at the end.
Inverter::Inverter(SystemCtlBlk& ctl, std::size_t bytesPerRun)
    : bytesPerRun_(bytesPerRun), lists_(std::make_unique<MemoryLists>(bytesPerRun)), runs_(ctl) {}

void Inverter::endDocument(std::uint32_t length) {
  constexpr std::uint32_t kOwnContext = 0;
  add({"length", kOwnContext}, std::min(length, kLastPosition), [] { return kLengthsKey; });
}

void Inverter::writeRun() {
  // The table holds numbers of lists in lists_, so both must start afresh together.
  spellings_ = SpellingTable();
  runs_.addRun(*lists_);
  // Frees the full lists before new ones are allocated.
  lists_.reset();
  lists_ = std::make_unique<MemoryLists>(bytesPerRun_);
}

ListSources Inverter::finish() {
  spellings_ = SpellingTable();
  ListSources sources = runs_.runs();
  // The lists still in memory are the newest, so they go last.
  sources.push_back(std::move(lists_));
  return sources;
}

}  // namespace orn
