// Keeping and sorting the keys of the vocabulary.
#include "modules/common/store/vocabulary.h"

#include <algorithm>

namespace orn {
namespace {

// The tables double as they grow and sorting needs room, so the peak is about twice this.
constexpr std::size_t kMostBytes = 40 << 20;

// The first eight code units, a byte for each. One that needs more ends the number.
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

void Vocabulary::addKey(std::u16string_view key) {
  keys_ += key;
  keyEnds_.push_back(static_cast<std::uint32_t>(keys_.size()));
  const std::size_t perSpelling = sizeof(std::uint32_t) + sizeof(SortedSpelling);
  isFull_ =
      spellings_.bytesUsed() + keys_.size() * sizeof(char16_t) + size() * perSpelling > kMostBytes;
}

const std::vector<Vocabulary::SortedSpelling>& Vocabulary::inKeyOrder() {
  const auto known = static_cast<std::uint32_t>(sorted_.size());
  for (std::uint32_t number = known; number < size(); ++number) {
    sorted_.push_back({startOf(key(number)), number});
  }
  const auto comesBefore = [this](const SortedSpelling& a, const SortedSpelling& b) {
    return a.keyStart != b.keyStart ? a.keyStart < b.keyStart : key(a.number) < key(b.number);
  };
  std::sort(sorted_.begin() + known, sorted_.end(), comesBefore);
  std::inplace_merge(sorted_.begin(), sorted_.begin() + known, sorted_.end(), comesBefore);
  return sorted_;
}

}  // namespace orn
