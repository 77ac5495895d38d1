// The hash table that every word of every document passes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace orn {

// Numbers the distinct pairs of a spelling and a context, from 0 in the order they first come.
// Most spellings fit into their slot, so that finding one touches a single cache line.
class SpellingTable {
 public:
  SpellingTable();

  std::uint32_t size() const { return static_cast<std::uint32_t>(tailEnds_.size() - 1); }
  std::size_t bytesUsed() const;

  // The pair's number. A new pair gets the number that size() was before the call. The spelling
  // must be 1 to 4095 bytes long, and the context below kContexts.
  std::uint32_t number(std::string_view spelling, std::uint32_t context) {
    const Slot wanted{headOf(spelling),
                      context << kSizeBits | static_cast<std::uint32_t>(spelling.size()), 0};
    const std::string_view tail = spelling.size() > kHeadSize ? spelling.substr(kHeadSize) : "";
    for (std::size_t at = home(wanted, tail);; at = (at + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[at];
      const bool startsAlike = slot.head == wanted.head && slot.tag == wanted.tag;
      if (startsAlike && (tail.empty() || tailOf(slot.number) == tail)) return slot.number;
      if (slot.tag == kFree) return insert(at, wanted, tail);
    }
  }

  static constexpr std::uint32_t kSizeBits = 12;
  static constexpr std::uint32_t kContexts = 1 << (32 - kSizeBits);

 private:
  struct Slot {
    std::uint64_t head;  // the first bytes of the spelling
    std::uint32_t tag;   // the context and the size
    std::uint32_t number;
  };
  static constexpr std::size_t kHeadSize = sizeof(Slot::head);
  static constexpr std::uint32_t kFree = 0;
  static constexpr std::uint64_t kMixer = 0x9E3779B97F4A7C15;

  template <typename Integer>
  static std::uint64_t load(const char* bytes) {
    Integer value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }

  // Tells apart all texts of one size up to kHeadSize. The loads overlap, which spares a loop.
  static std::uint64_t headOf(std::string_view text) {
    const char* first = text.data();
    const std::size_t size = text.size();
    if (size >= kHeadSize) return load<std::uint64_t>(first);
    if (size >= 4) return load<std::uint32_t>(first) << 32 | load<std::uint32_t>(first + size - 4);
    return load<std::uint8_t>(first) << 16 | load<std::uint8_t>(first + size / 2) << 8 |
           load<std::uint8_t>(first + size - 1);
  }

  std::size_t home(const Slot& slot, std::string_view tail) const {
    std::uint64_t hash = (slot.head ^ slot.tag * kMixer) * kMixer;
    for (std::size_t at = 0; at < tail.size(); at += kHeadSize) {
      hash = (hash ^ hash >> 32 ^ headOf(tail.substr(at))) * kMixer;
    }
    return hash >> unusedHashBits_;
  }

  std::string_view tailOf(std::uint32_t number) const {
    return {tails_.data() + tailEnds_[number], tailEnds_[number + 1] - tailEnds_[number]};
  }

  std::uint32_t insert(std::size_t at, Slot slot, std::string_view tail);
  void grow();

  std::vector<Slot> slots_;  // a power of two, at most half of them taken
  int unusedHashBits_;
  std::string tails_;  // what follows the heads, spelling after spelling
  std::vector<std::uint32_t> tailEnds_{0};
};

}  // namespace orn
