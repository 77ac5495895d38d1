// Numbering and sorting the keys.
#include "modules/common/store/key_table.h"

#include <algorithm>
#include <functional>

#include "modules/common/store/keys.h"

namespace orn {
namespace {

// A slot holds the number of a key and, above it, some bits of its hash. Those spare nearly every
// look at another key's characters.
constexpr std::uint32_t kNumberBits = KeyTable::kMostKeys - 1;
constexpr std::uint32_t kFree = UINT32_MAX;
constexpr std::size_t kFirstSlots = 8192;
constexpr std::size_t kGrowth = 4;
constexpr std::size_t kMostCharacters = 8 << 20;

std::uint32_t markOf(std::uint64_t hash) { return hash >> 32 & ~kNumberBits; }

std::uint64_t hashOf(std::u16string_view key) { return std::hash<std::u16string_view>()(key); }

// The first eight code units, a byte for each. One that needs more is the last.
std::uint64_t startOf(std::u16string_view key) {
  constexpr char16_t kTooWide = 0xFF;
  std::uint64_t start = 0;
  int shift = 64;
  for (const char16_t unit : key.substr(0, sizeof start)) {
    shift -= 8;
    start |= std::uint64_t{std::min(unit, kTooWide)} << shift;
    if (unit >= kTooWide) break;
  }
  return start;
}

}  // namespace

KeyTable::KeyTable() : slots_(kFirstSlots, kFree) {
  characters_.reserve(kMostCharacters + kLongestKey);
  ends_.reserve(kMostKeys + 1);
  ends_.push_back(0);
}

std::uint32_t KeyTable::number(std::u16string_view key) {
  const std::uint64_t hash = hashOf(key);
  std::uint32_t& slot = slotOf(key, hash);
  if (slot != kFree) return slot & kNumberBits;
  slot = markOf(hash) | size();
  characters_.insert(characters_.end(), key.begin(), key.end());
  ends_.push_back(static_cast<std::uint32_t>(characters_.size()));
  if (size() > slots_.size() / 2) grow();
  return size() - 1;
}

// The key's slot, or the free one where it belongs.
std::uint32_t& KeyTable::slotOf(std::u16string_view key, std::uint64_t hash) {
  for (std::size_t at = hash;; ++at) {
    std::uint32_t& slot = slots_[at & (slots_.size() - 1)];
    if (slot == kFree) return slot;
    if ((slot & ~kNumberBits) == markOf(hash) && this->key(slot & kNumberBits) == key) return slot;
  }
}

void KeyTable::grow() {
  slots_.assign(std::min<std::size_t>(slots_.size() * kGrowth, 2 * kMostKeys), kFree);
  for (std::uint32_t number = 0; number < size(); ++number) {
    const std::uint64_t hash = hashOf(key(number));
    slotOf(key(number), hash) = markOf(hash) | number;
  }
}

os::LargeVector<KeyTable::SortedKey> KeyTable::inOrder() const {
  os::LargeVector<SortedKey> sorted(size());
  for (std::uint32_t number = 0; number < size(); ++number) {
    sorted[number] = {startOf(key(number)), number};
  }
  std::sort(sorted.begin(), sorted.end(), [this](const SortedKey& a, const SortedKey& b) {
    return a.start != b.start ? a.start < b.start : key(a.number) < key(b.number);
  });
  return sorted;
}

bool KeyTable::isFull() const {
  return size() + 2 >= kMostKeys || characters_.size() + kLongestKey >= kMostCharacters;
}

}  // namespace orn
