// Lists that grow side by side in memory, already packed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "modules/common/store/key_table.h"
#include "modules/common/store/list_source.h"
#include "modules/common/store/positions.h"

namespace orn {

// It is filled first, and then read once, as a source.
class MemoryLists final : public ListSource {
 public:
  // `bytes` is the memory for the occurrences, which take about four each.
  explicit MemoryLists(std::size_t bytes);

  // The number of the key's list.
  std::uint32_t listOf(std::u16string_view key);
  // The occurrences of a list come in ascending order.
  void add(std::uint32_t list, std::uint32_t document, Position position);
  bool isFull() const { return isFull_; }

  bool nextList(std::u16string& key) override;
  bool nextGroup(PositionGroup& group) override;

 private:
  struct List {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t lastDocument;
    std::uint16_t blockSize;  // of its last block
    std::uint16_t room;       // in that block
  };

  std::uint32_t takeBlock(std::size_t size);
  void addBlock(List& list);
  bool atEndOfList();

  KeyTable keys_;
  os::LargeVector<List> lists_;
  os::LargeVector<std::uint8_t> blocks_;
  std::size_t mostBytes_;
  bool isFull_ = false;

  // Reading
  os::LargeVector<KeyTable::SortedKey> sorted_;
  std::size_t listsRead_ = 0;
  std::uint32_t at_ = 0;
  std::uint32_t end_ = 0;
  std::uint32_t document_ = 0;
  std::array<std::uint8_t, kMaxGroupLength> packed_{};
};

}  // namespace orn
