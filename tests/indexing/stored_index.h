// What the generations of an index hold, read back from their data sets.
#pragma once

#include <map>
#include <set>
#include <string>

#include "code/eheaders/time_stamp.h"
#include "code/headers/admin/index_types.h"
#include "platform/services/values.h"

namespace orn::test {

using Numbers = std::set<std::uint32_t>;
using Documents = std::map<std::string, std::uint32_t>;  // the number of each id

Numbers numbersFrom(std::uint32_t first, std::uint32_t last);
Numbers operator+(Numbers a, const Numbers& b);

struct Generations {
  KOVActiveDB primary = kNoGeneration;
  KOVActiveDB update = kNoGeneration;
};

struct StoredIndex {
  // Also checks what must hold for every index: that each number is exactly one of live, deleted
  // and vacant; that both maps agree on the live ones; that the counts are true; and that a search
  // could access it, and would get the same bitmaps.
  StoredIndex(const KOVIndexID& id, std::uint16_t position, Generations generations);

  Documents live;
  std::map<std::uint32_t, std::uint32_t> wordCounts;  // of the live ones
  Documents dex;                                      // deleted documents included
  Numbers inDix;                                      // likewise
  Numbers deleted;
  Numbers vacant;
  std::uint32_t highestPrimary = 0;
  std::uint32_t highest = 0;
  std::uint32_t liveInPrimaryRange = 0;
  IndexStamp newestStamp{};
};

}  // namespace orn::test
