// The distinct keys of the lists that the inverter has in memory.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/os/large_memory.h"

namespace orn {

class KeyTable {
 public:
  static constexpr std::uint32_t kMostKeys = 1 << 20;

  struct SortedKey {
    std::uint64_t start;  // orders as the key does, unless two are equal
    std::uint32_t number;
  };

  KeyTable();

  // Keys are numbered from 0 in the order in which they first come.
  std::uint32_t number(std::u16string_view key);
  std::u16string_view key(std::uint32_t number) const {
    return {&characters_[ends_[number]], ends_[number + 1] - ends_[number]};
  }
  os::LargeVector<SortedKey> inOrder() const;

  // It goes on working, but its share of memory may have room for just one more key.
  bool isFull() const;

 private:
  std::uint32_t size() const { return static_cast<std::uint32_t>(ends_.size() - 1); }
  std::uint32_t& slotOf(std::u16string_view key, std::uint64_t hash);
  void grow();

  os::LargeVector<char16_t> characters_;
  os::LargeVector<std::uint32_t> ends_;
  os::LargeVector<std::uint32_t> slots_;  // a hash table of numbers, at most half full
};

}  // namespace orn
