// The growth of the spelling table.
#include "modules/common/store/spelling_table.h"

#include <array>
#include <bit>
#include <utility>

namespace orn {
namespace {

// Stores each new spelling in a 16-byte slot of an open-addressed table; a spelling of more than
// eight bytes also puts its number and its tail into one shared byte array. The lookup ends at a
// free slot and passes that slot to insert, which lets the table double once over three quarters
// are taken, first at the 1537th of 2048 slots. The limits behind isFull are only reported, and
// inserting goes on working beyond them.
constexpr int kFirstHashBits = 11;
constexpr std::size_t kMostSpellings = 1'500'000;  // fit into 32 MB of slots
constexpr std::size_t kMostTailBytes = 8 << 20;
constexpr std::size_t kLongestTail = 4096;

}  // namespace

SpellingTable::SpellingTable() : slots_(1 << kFirstHashBits), unusedHashBits_(64 - kFirstHashBits) {
  tails_.reserve(kMostTailBytes + 2 * kLongestTail);
}

bool SpellingTable::isFull() const {
  return taken_ >= kMostSpellings || tails_.size() >= kMostTailBytes;
}

std::uint32_t SpellingTable::insert(std::size_t at, const Spelling& spelling,
                                    std::uint32_t number) {
  const std::string_view tail = spelling.tail_;
  // With a tail the slot holds an offset, which must be taken before the number and tail are
  // appended there.
  const std::uint32_t value = tail.empty() ? number : static_cast<std::uint32_t>(tails_.size());
  if (!tail.empty()) {
    const auto bytes = std::bit_cast<std::array<char, sizeof number>>(number);
    tails_.insert(tails_.end(), bytes.begin(), bytes.end());
    tails_.insert(tails_.end(), tail.begin(), tail.end());
  }
  slots_[at] = {spelling.head_, spelling.tag_, value};
  if (++taken_ > slots_.size() / 4 * 3) grow();
  return number;
}

void SpellingTable::grow() {
  const auto old = std::exchange(slots_, os::LargeVector<Slot>(slots_.size() * 2));
  // One more of the hash's top bits now counts, to match the doubled slots.
  --unusedHashBits_;
  for (const Slot& slot : old) {
    if (slot.tag == kFree) continue;
    // The hash is not kept in the slot, so it is worked out again from head, tag and tail.
    std::size_t at = homeOf({slot.head, slot.tag, tailOf(slot)});
    while (slots_[at].tag != kFree) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = slot;
  }
}

}  // namespace orn
