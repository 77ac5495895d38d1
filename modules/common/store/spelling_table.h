// The hash table that every word of every document passes through.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/os/bytes.h"
#include "platform/os/large_memory.h"

namespace orn {

// A word as it is written, in a context of the caller's choosing. The text, of 1 to 4095 bytes, is
// not copied; the context has 20 bits.
class Spelling {
 public:
  Spelling() = default;
  Spelling(std::string_view text, std::uint32_t context)
      : Spelling(headOf(text), context << kSizeBits | static_cast<std::uint32_t>(text.size()),
                 text.substr(std::min(text.size(), kHeadSize))) {}

 private:
  friend class SpellingTable;

  static constexpr std::size_t kHeadSize = sizeof(std::uint64_t);
  static constexpr std::uint32_t kSizeBits = 12;
  static constexpr std::uint64_t kMixer = 0x9E3779B97F4A7C15;

  Spelling(std::uint64_t head, std::uint32_t tag, std::string_view tail)
      : head_(head), tag_(tag), tail_(tail), hash_((head ^ tag * kMixer) * kMixer) {
    for (std::size_t at = 0; at < tail.size(); at += kHeadSize) {
      hash_ = (hash_ ^ hash_ >> 32 ^ headOf(tail.substr(at))) * kMixer;
    }
  }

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

  std::uint64_t head_ = 0;  // the first bytes
  std::uint32_t tag_ = 0;   // the context and the size
  std::string_view tail_;   // the other bytes
  std::uint64_t hash_ = 0;
};

// Remembers a number for each spelling. Most spellings fit into their slot, so that finding one
// touches a single cache line.
class SpellingTable {
 public:
  SpellingTable();

  // Fetches that line for a spelling that will soon be asked for.
  void expect(const Spelling& spelling) const { os::prefetch(&slots_[homeOf(spelling)]); }

  // Calls makeNumber() for a spelling that is new.
  template <typename MakeNumber>
  std::uint32_t number(const Spelling& spelling, MakeNumber makeNumber) {
    for (std::size_t at = homeOf(spelling);; at = (at + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[at];
      if (slot.head == spelling.head_ && slot.tag == spelling.tag_) {
        if (spelling.tail_.empty()) return slot.value;
        if (tailOf(slot) == spelling.tail_) return loadLE<std::uint32_t>(tails_, slot.value);
      } else if (slot.tag == kFree) {
        return insert(at, spelling, makeNumber());
      }
    }
  }

  // It goes on working, but has used up its share of memory.
  bool isFull() const;

 private:
  struct Slot {
    std::uint64_t head;
    std::uint32_t tag;
    std::uint32_t value;  // the number or, if there is a tail, where both are in tails_
  };
  static constexpr std::uint32_t kFree = 0;

  std::size_t homeOf(const Spelling& spelling) const { return spelling.hash_ >> unusedHashBits_; }

  std::string_view tailOf(const Slot& slot) const {
    const std::size_t size = slot.tag % (1 << Spelling::kSizeBits);
    if (size <= Spelling::kHeadSize) return {};
    return asText({&tails_[slot.value + sizeof(std::uint32_t)], size - Spelling::kHeadSize});
  }

  std::uint32_t insert(std::size_t at, const Spelling& spelling, std::uint32_t number);
  void grow();

  os::LargeVector<Slot> slots_;  // a power of two
  int unusedHashBits_;
  std::size_t taken_ = 0;
  os::LargeVector<std::uint8_t> tails_;  // for each long spelling its number, then its tail
};

}  // namespace orn
