// A list is a chain of blocks, each larger than the one before, so that the many rare keys waste
// little. A block holds, told apart by their first byte:
//
//   below FE   a packed occurrence
//   FE         the next document: the distance from the last, 7 bits to a byte, the lowest first
//   FF         the end of the block: the offset of the next one (4 bytes)
#include "modules/common/store/memory_lists.h"

#include <algorithm>
#include <cstring>

namespace orn {
namespace {

constexpr std::uint8_t kNextDocument = 0xFE;
constexpr std::uint8_t kNextBlock = 0xFF;
constexpr std::uint8_t kMoreBits = 0x80;
constexpr int kBitsPerByte = 7;

constexpr std::size_t kLinkSize = 1 + sizeof(std::uint32_t);
constexpr std::size_t kLongestEntry = 1 + 5 + kMaxPackedSize;
constexpr std::uint16_t kFirstBlockSize = kLongestEntry + kLinkSize;
constexpr std::uint16_t kLargestBlockSize = 512;

void putDistance(std::uint32_t distance, ByteWriter& out) {
  for (; distance >= kMoreBits; distance >>= kBitsPerByte) out.byte(distance | kMoreBits);
  out.byte(distance);
}

}  // namespace

MemoryLists::MemoryLists(std::size_t bytes) : mostBytes_(bytes) {
  lists_.reserve(KeyTable::kMostKeys);
  blocks_.reserve(mostBytes_ + kLargestBlockSize);
}

std::uint32_t MemoryLists::listOf(std::u16string_view key) {
  const std::uint32_t number = keys_.number(key);
  if (number == lists_.size()) {
    const std::uint32_t block = takeBlock(kFirstBlockSize);
    lists_.push_back({block, block, 0, kFirstBlockSize, kFirstBlockSize});
    isFull_ = isFull_ || keys_.isFull();
  }
  return number;
}

void MemoryLists::add(std::uint32_t number, std::uint32_t document, Position position) {
  List& list = lists_[number];
  if (list.room < kLongestEntry + kLinkSize) addBlock(list);
  ByteWriter out({&blocks_[list.end], kLongestEntry});
  if (document != list.lastDocument) {
    out.byte(kNextDocument);
    putDistance(document - list.lastDocument, out);
    list.lastDocument = document;
  }
  packOccurrence(asOccurrence(position), out);
  list.end += out.position();
  list.room -= out.position();
}

void MemoryLists::addBlock(List& list) {
  list.blockSize = std::min<std::uint16_t>(list.blockSize * 2, kLargestBlockSize);
  const std::uint32_t block = takeBlock(list.blockSize);
  blocks_[list.end] = kNextBlock;
  storeLE<std::uint32_t>(blocks_, list.end + 1, block);
  list.end = block;
  list.room = list.blockSize;
}

std::uint32_t MemoryLists::takeBlock(std::size_t size) {
  const auto block = static_cast<std::uint32_t>(blocks_.size());
  blocks_.resize(block + size);
  isFull_ = isFull_ || blocks_.size() >= mostBytes_;
  return block;
}

bool MemoryLists::nextList(std::u16string& key) {
  if (listsRead_ == 0) sorted_ = keys_.inOrder();
  if (listsRead_ == sorted_.size()) return false;
  const std::uint32_t number = sorted_[listsRead_++].number;
  key = keys_.key(number);
  at_ = lists_[number].start;
  end_ = lists_[number].end;
  document_ = 0;
  return true;
}

bool MemoryLists::nextGroup(PositionGroup& group) {
  if (atEndOfList()) return false;
  if (blocks_[at_] == kNextDocument) {
    int shift = 0;
    do {
      document_ += static_cast<std::uint32_t>(blocks_[++at_] & ~kMoreBits) << shift;
      shift += kBitsPerByte;
    } while ((blocks_[at_] & kMoreBits) != 0);
    ++at_;
  }
  std::size_t size = 0;
  do {
    // The longest form is always there to be copied, since a link would fit behind the shortest.
    std::memcpy(&packed_[size], &blocks_[at_], kMaxPackedSize);
    const std::size_t taken = packedSizeFrom(blocks_[at_]);
    size += taken;
    at_ += taken;
  } while (size + kMaxPackedSize <= kMaxGroupLength && !atEndOfList() &&
           blocks_[at_] != kNextDocument);
  group = {document_, ByteView(packed_).first(size)};
  return true;
}

// Also steps over the end of a block.
inline bool MemoryLists::atEndOfList() {
  if (at_ == end_) return true;
  if (blocks_[at_] == kNextBlock) at_ = loadLE<std::uint32_t>(blocks_, at_ + 1);
  return false;
}

}  // namespace orn
