// The hash table that every word of every document passes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/os/large_memory.h"

namespace orn {

// Remembers a number for each pair of a spelling and a context. Most spellings fit into their slot,
// so that finding one touches a single cache line.
class SpellingTable {
 public:
  SpellingTable();

  // Calls makeNumber() for a pair that is new. A spelling has 1 to 4095 bytes, and a context 20
  // bits.
  template <typename MakeNumber>
  std::uint32_t number(std::string_view spelling, std::uint32_t context, MakeNumber makeNumber) {
    const Slot wanted{headOf(spelling),
                      context << kSizeBits | static_cast<std::uint32_t>(spelling.size()), 0};
    const std::string_view tail = spelling.size() > kHeadSize ? spelling.substr(kHeadSize) : "";
    for (std::size_t at = home(wanted, tail);; at = (at + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[at];
      if (slot.head == wanted.head && slot.tag == wanted.tag) {
        if (tail.empty()) return slot.value;
        if (tailOf(slot) == tail) return load<std::uint32_t>(&tails_[slot.value]);
      } else if (slot.tag == kFree) {
        return insert(at, wanted, tail, makeNumber());
      }
    }
  }

  // It goes on working, but has used up its share of memory.
  bool isFull() const;

 private:
  struct Slot {
    std::uint64_t head;   // the first bytes of the spelling
    std::uint32_t tag;    // the context and the size
    std::uint32_t value;  // the number or, if there is a tail, where both are in tails_
  };
  static constexpr std::size_t kHeadSize = sizeof(Slot::head);
  static constexpr std::uint32_t kSizeBits = 12;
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

  std::string_view tailOf(const Slot& slot) const {
    const std::size_t size = slot.tag % (1 << kSizeBits);
    if (size <= kHeadSize) return {};
    return {&tails_[slot.value + sizeof(std::uint32_t)], size - kHeadSize};
  }

  std::uint32_t insert(std::size_t at, Slot slot, std::string_view tail, std::uint32_t number);
  void grow();

  os::LargeVector<Slot> slots_;  // a power of two
  int unusedHashBits_;
  std::size_t taken_ = 0;
  os::LargeVector<char> tails_;  // for each long spelling its number, then what follows its head
};

}  // namespace orn
