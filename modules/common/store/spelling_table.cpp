// The growth of the spelling table.
#include "modules/common/store/spelling_table.h"

#include <utility>

namespace orn {
namespace {

constexpr int kFirstHashBits = 12;

}  // namespace

SpellingTable::SpellingTable()
    : slots_(1 << kFirstHashBits), unusedHashBits_(64 - kFirstHashBits) {}

std::size_t SpellingTable::bytesUsed() const {
  return slots_.size() * sizeof(Slot) + tails_.capacity() +
         tailEnds_.capacity() * sizeof(std::uint32_t);
}

std::uint32_t SpellingTable::insert(std::size_t at, Slot slot, std::string_view tail) {
  slot.number = size();
  slots_[at] = slot;
  tails_ += tail;
  tailEnds_.push_back(static_cast<std::uint32_t>(tails_.size()));
  if (size() > slots_.size() / 2) grow();
  return slot.number;
}

void SpellingTable::grow() {
  const std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.size() * 2));
  --unusedHashBits_;
  for (const Slot& slot : old) {
    if (slot.tag == kFree) continue;
    std::size_t at = home(slot, tailOf(slot.number));
    while (slots_[at].tag != kFree) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = slot;
  }
}

}  // namespace orn
