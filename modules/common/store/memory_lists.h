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
  void add(std::uint32_t list, std::uint32_t document, Position position) {
    os::prefetch(&lists_[list]);
    waiting_[waitingCount_++] = {list, document, position};
    if (waitingCount_ == waiting_.size()) storeWaiting();
  }
  bool isFull() const { return isFull_; }

  bool nextList(std::u16string& key) override;
  bool nextGroup(PositionGroup& group) override;

 private:
  struct List {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t lastDocument = 0;
    std::uint16_t room = 0;      // in its last block
    std::uint8_t doublings = 0;  // of the size, from its first block to its last
    std::uint8_t groupSize = 0;  // of its last group; 0 as long as it has no block
  };

  struct Posting {
    std::uint32_t list;
    std::uint32_t document;
    Position position;
  };

  void storeWaiting();
  void store(const Posting& posting);
  void addBlock(List& list);
  void prefetchLists() const;
  void enterBlock(std::uint32_t block);

  KeyTable keys_;
  os::LargeVector<List> lists_;
  os::LargeVector<std::uint8_t> blocks_;
  std::size_t mostBytes_;
  bool isFull_ = false;

  // The end of a list is seldom in the processor's cache. Postings are stored in batches, so that
  // the waits for memory overlap.
  std::array<Posting, 64> waiting_;
  std::size_t waitingCount_ = 0;

  // Reading
  os::LargeVector<KeyTable::SortedKey> sorted_;
  std::size_t listsRead_ = 0;
  std::uint32_t at_ = 0;
  std::uint32_t end_ = 0;
  std::uint32_t nextBlock_ = 0;
  std::uint32_t document_ = 0;
};

}  // namespace orn
