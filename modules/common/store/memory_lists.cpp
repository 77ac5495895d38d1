// A list is a chain of blocks, each larger than the one before, so that the many rare keys waste
// little.
//
//   block   the offset of the next block (4 bytes); groups; a zero
//   group   1 + the distance from the last group's document, 7 bits to a byte, the lowest first;
//           the size of its occurrences (1 byte); the packed occurrences
#include "modules/common/store/memory_lists.h"

#include <algorithm>
#include <utility>

namespace orn {
namespace {

constexpr std::uint8_t kEndOfBlock = 0;
constexpr std::uint8_t kMoreBits = 0x80;
constexpr int kBitsPerByte = 7;

constexpr std::size_t kLinkSize = sizeof(std::uint32_t);
constexpr std::size_t kLongestEntry = 5 + 1 + kMaxPackedSize;
constexpr std::size_t kFirstBlockSize = kLinkSize + kLongestEntry + sizeof kEndOfBlock;
constexpr std::uint8_t kMostDoublings = 5;
constexpr std::size_t kLargestBlockSize = kFirstBlockSize << kMostDoublings;

// While one list is read, the memory of those so many places ahead is fetched.
constexpr std::size_t kListsAhead = 4;

void putNumber(std::uint32_t number, ByteWriter& out) {
  for (; number >= kMoreBits; number >>= kBitsPerByte) out.byte(number | kMoreBits);
  out.byte(number);
}

std::uint32_t takeNumber(ByteReader& in) {
  std::uint32_t number = 0;
  for (int shift = 0;; shift += kBitsPerByte) {
    const std::uint8_t byte = in.byte();
    number |= static_cast<std::uint32_t>(byte & ~kMoreBits) << shift;
    if (byte < kMoreBits) return number;
  }
}

}  // namespace

MemoryLists::MemoryLists(std::size_t bytes) : mostBytes_(bytes) {
  lists_.reserve(KeyTable::kMostKeys);
  blocks_.reserve(mostBytes_ + 2 * waiting_.size() * kLargestBlockSize);
}

std::uint32_t MemoryLists::listOf(std::u16string_view key) {
  const std::uint32_t number = keys_.number(key);
  if (number == lists_.size()) {
    lists_.emplace_back();
    isFull_ = isFull_ || keys_.isFull();
  }
  return number;
}

void MemoryLists::storeWaiting() {
  const auto waiting = std::span(waiting_).first(std::exchange(waitingCount_, 0));
  for (const Posting& posting : waiting) os::prefetch(blocks_.data() + lists_[posting.list].end);
  for (const Posting& posting : waiting) store(posting);
}

inline void MemoryLists::store(const Posting& posting) {
  List& stored = lists_[posting.list];
  if (stored.room <= kLongestEntry) addBlock(stored);
  List list = stored;  // a copy, which the bytes written below cannot be suspected of changing
  std::uint8_t* const end = &blocks_[list.end];
  ByteWriter out({end, kLongestEntry});
  const Occurrence occurrence = asOccurrence(posting.position);
  const std::size_t size = packedSize(occurrence);

  if (posting.document != list.lastDocument || list.groupSize + size > kMaxGroupLength) {
    putNumber(1 + posting.document - list.lastDocument, out);
    out.byte(0);
    list.lastDocument = posting.document;
    list.groupSize = 0;
  }
  packOccurrence(occurrence, out);
  list.groupSize += size;
  *(end + out.position() - list.groupSize - 1) = list.groupSize;
  list.end += out.position();
  list.room -= out.position();
  stored = list;
}

void MemoryLists::addBlock(List& list) {
  const auto block = static_cast<std::uint32_t>(blocks_.size());
  if (list.groupSize == 0) {
    list.start = block;
  } else {
    const std::size_t lastBlock = list.end + list.room - (kFirstBlockSize << list.doublings);
    storeLE<std::uint32_t>(blocks_, lastBlock, block);
    list.doublings = std::min<std::uint8_t>(list.doublings + 1, kMostDoublings);
  }
  blocks_.resize(block + (kFirstBlockSize << list.doublings));
  list.end = block + kLinkSize;
  list.room = blocks_.size() - list.end;
  list.groupSize = kMaxGroupLength;  // no group goes on in another block
  isFull_ = isFull_ || blocks_.size() >= mostBytes_;
}

bool MemoryLists::nextList(std::u16string& key) {
  if (listsRead_ == 0) {
    storeWaiting();
    sorted_ = keys_.inOrder();
  }
  if (listsRead_ == sorted_.size()) return false;
  prefetchLists();
  const std::uint32_t number = sorted_[listsRead_++].number;
  key = keys_.key(number);
  at_ = end_ = lists_[number].end;
  if (lists_[number].groupSize != 0) enterBlock(lists_[number].start);
  document_ = 0;
  return true;
}

// In two steps, since it is the list that tells where its first block is.
void MemoryLists::prefetchLists() const {
  if (listsRead_ + 2 * kListsAhead >= sorted_.size()) return;
  os::prefetch(&lists_[sorted_[listsRead_ + 2 * kListsAhead].number]);
  const std::uint32_t soon = sorted_[listsRead_ + kListsAhead].number;
  os::prefetch(blocks_.data() + lists_[soon].start);
  os::prefetch(keys_.key(soon).data());
}

void MemoryLists::enterBlock(std::uint32_t block) {
  at_ = block + kLinkSize;
  nextBlock_ = loadLE<std::uint32_t>(blocks_, block);
  if (nextBlock_ == 0) return;
  const std::uint8_t* const next = &blocks_[nextBlock_];
  for (std::size_t at = 0; at < kLargestBlockSize / 2; at += os::kCacheLine)
    os::prefetch(next + at);
}

bool MemoryLists::nextGroup(PositionGroup& group) {
  if (at_ == end_) return false;
  if (blocks_[at_] == kEndOfBlock) enterBlock(nextBlock_);
  ByteReader in(ByteView(blocks_).subspan(at_));
  document_ += takeNumber(in) - 1;
  const std::size_t size = in.byte();
  group = {document_, in.bytes(size)};
  at_ += in.position();
  return true;
}

}  // namespace orn
