// Cutting a DIX record into stretches, and finding the one that holds a number.
#include "engine/datasets/dix_stretches.h"

#include <utility>

namespace orn {

// Cuts a record into runs of consecutive numbers, notes the file position and size of each run,
// and files them under the record's last number. A search picks the first record whose last number
// is not lower, then the last run that starts at or before the number. Both steps rely on
// ascending numbers.
void DixStretches::addRecord(const MapRecordView& record, std::uint32_t position) {
  constexpr std::uint16_t kLongestStretch = 48;
  const ByteView entries = record.entries();
  const std::uint32_t entriesPosition = position + g_exin_recptr(DataSetKind::Dix).firstEntry;
  std::vector<Stretch> stretches;
  for (std::size_t index = 0, offset = 0; index < record.count();) {
    const std::uint32_t first = record.number(index);
    std::uint16_t count = 0;
    // Numbers 5, 6, 7 and 10 give a run of three from 5 and a run of one from 10.
    while (count < kLongestStretch && index < record.count() &&
           record.number(index) == first + count) {
      ++count;
      ++index;
    }
    const std::size_t end = skipDixEntries(entries, offset, count);
    checkBounds(entries.size(), 0, end);
    stretches.push_back({first, static_cast<std::uint32_t>(entriesPosition + offset), count,
                         static_cast<std::uint16_t>(end - offset)});
    offset = end;
  }
  records_[record.number(record.count() - 1)] = std::move(stretches);
}

std::optional<DixStretches::Stretch> DixStretches::find(std::uint32_t number) const {
  const auto record = records_.lower_bound(number);
  if (record == records_.end()) return std::nullopt;
  const std::vector<Stretch>& stretches = record->second;
  const std::size_t after = firstNotBelow(
      0, stretches.size(), [&](std::size_t i) { return stretches[i].firstNumber <= number; });
  if (after == 0) return std::nullopt;
  const Stretch& stretch = stretches[after - 1];
  // The number may lie in a gap: 8 is 3 past a run of three from 5, so it is not in it.
  if (number - stretch.firstNumber >= stretch.count) return std::nullopt;
  return stretch;
}

}  // namespace orn
