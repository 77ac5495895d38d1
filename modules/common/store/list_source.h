// The form in which lists travel while an index is built: from memory, runs and old generations,
// through a merge, into a run or a new generation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/bytes.h"

namespace orn {

// Positions of one key in one document, packed as the COX data set keeps them. A document has
// several groups when one does not hold its positions.
struct PositionGroup {
  std::uint32_t document = 0;
  ByteView packed;  // valid until its source is asked again
};

// Lists in ascending order of their keys, each with its groups in ascending order of documents and
// positions. A list may be empty, and must be read to its end before the next is asked for.
class ListSource {
 public:
  virtual ~ListSource() = default;
  virtual bool nextList(std::u16string& key) = 0;
  virtual bool nextGroup(PositionGroup& group) = 0;
};

using ListSources = std::vector<std::unique_ptr<ListSource>>;

// One source with the lists of all. Where several have groups of one key and one document, those
// of the earlier source come first.
std::unique_ptr<ListSource> merge(ListSources sources);

}  // namespace orn
