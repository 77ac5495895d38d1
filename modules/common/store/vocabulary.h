// The distinct spellings that the inverter has met, each with its dictionary key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modules/common/store/spelling_table.h"

namespace orn {

// Several spellings may have the same key.
class Vocabulary {
 public:
  struct SortedSpelling {
    std::uint64_t keyStart;  // orders as the key does, unless two are equal
    std::uint32_t number;
  };

  // Calls makeKey() only for a spelling that is new. See SpellingTable for the arguments.
  template <typename MakeKey>
  std::uint32_t number(std::string_view spelling, std::uint32_t context, MakeKey makeKey) {
    const std::uint32_t number = spellings_.number(spelling, context);
    if (number == size()) [[unlikely]] {
      addKey(makeKey());
    }
    return number;
  }

  std::uint32_t size() const { return static_cast<std::uint32_t>(keyEnds_.size() - 1); }
  bool isFull() const { return isFull_; }

  std::u16string_view key(std::uint32_t number) const {
    return {keys_.data() + keyEnds_[number], keyEnds_[number + 1] - keyEnds_[number]};
  }

  // All spellings in the order of their keys. Only those that are new since the last call are
  // sorted.
  const std::vector<SortedSpelling>& inKeyOrder();

 private:
  void addKey(std::u16string_view key);

  SpellingTable spellings_;
  std::u16string keys_;
  std::vector<std::uint32_t> keyEnds_{0};
  std::vector<SortedSpelling> sorted_;
  bool isFull_ = false;
};

}  // namespace orn
