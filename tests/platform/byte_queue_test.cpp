#include "platform/os/byte_queue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <numeric>

namespace orn::test {
namespace {

const std::size_t kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

// Writes `count` bytes, in the pieces that it is given, as a socket would. They go on counting up
// from `first`, the value of the first byte that waits.
void fill(os::ByteQueue& buffer, std::size_t count, std::uint8_t first = 0) {
  while (count > 0) {
    const ByteSpan space = buffer.space(count);
    ASSERT_FALSE(space.empty());
    std::iota(space.begin(), space.end(), static_cast<std::uint8_t>(first + buffer.size()));
    buffer.filled(space.size());
    count -= space.size();
  }
}

bool countsUp(ByteView bytes, std::uint8_t first) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] != static_cast<std::uint8_t>(first + at)) return false;
  }
  return true;
}

// A short queue stays on the heap, growing there up to a point; a longer one moves into a mapping
// whose room is what was written, to the page, and keeps its bytes in order however it grew.
TEST(ByteQueue, HoldsWhatWasWrittenToThePage) {
  const struct {
    std::size_t written;
    bool mapped;
    std::size_t room;
  } cases[] = {
      {1, false, os::ByteQueue::kFromHeap},
      {os::ByteQueue::kFromHeap, false, os::ByteQueue::kFromHeap},
      {os::ByteQueue::kFromHeap + 1, false, 2 * os::ByteQueue::kFromHeap},
      {os::ByteQueue::kMostFromHeap, false, os::ByteQueue::kMostFromHeap},
      {os::ByteQueue::kMostFromHeap + 1, true, os::ByteQueue::kMostFromHeap + kPage},
      {263'000, true, (263'000 + kPage - 1) / kPage * kPage},
      {3 << 20, true, 3 << 20},
  };
  for (const auto& c : cases) {
    for (os::MappingStock* stock :
         {static_cast<os::MappingStock*>(nullptr), new os::MappingStock}) {
      const std::unique_ptr<os::MappingStock> owned(stock);
      os::ByteQueue buffer;
      if (stock) buffer.drawFrom(*stock);
      fill(buffer, c.written);
      EXPECT_EQ(buffer.size(), c.written);
      EXPECT_EQ(buffer.isMapped(), c.mapped) << c.written;
      EXPECT_EQ(buffer.room(), c.room) << c.written;
      EXPECT_TRUE(countsUp(buffer.bytes(), 0)) << c.written;
    }
  }
}

TEST(ByteQueue, TakesFromTheFrontAndGivesBackOnlyWhenEmpty) {
  os::ByteQueue buffer;
  fill(buffer, 10'000);
  buffer.consume(9'000);
  buffer.release();  // a thousand bytes still wait
  EXPECT_EQ(buffer.size(), 1'000U);
  EXPECT_TRUE(countsUp(buffer.bytes(), static_cast<std::uint8_t>(9'000)));
  fill(buffer, 5'000, static_cast<std::uint8_t>(9'000));
  EXPECT_EQ(buffer.size(), 6'000U);
  EXPECT_TRUE(countsUp(buffer.bytes(), static_cast<std::uint8_t>(9'000)));
  buffer.consume(6'000);
  EXPECT_TRUE(buffer.empty());
  buffer.release();
  EXPECT_EQ(buffer.room(), 0U);
  EXPECT_FALSE(buffer.isMapped());
}

// The next queue takes the mapping that came back last, with the pages that it holds, and the
// stock keeps no more than its most of them, nor more than its most mappings.
TEST(MappingStock, KeepsAFewMiBOfPagesForTheNextBuffers) {
  os::MappingStock stock;
  std::vector<std::unique_ptr<os::ByteQueue>> buffers;
  for (int i = 0; i < 40; ++i) {
    auto& buffer = *buffers.emplace_back(std::make_unique<os::ByteQueue>());
    buffer.drawFrom(stock);
    fill(buffer, os::MappingStock::kMapping);
  }
  const std::uint8_t* last = buffers.back()->bytes().data();
  buffers.clear();
  EXPECT_EQ(stock.kept(), os::MappingStock::kMostKept);

  os::ByteQueue next;
  next.drawFrom(stock);
  fill(next, os::ByteQueue::kMostFromHeap + 1);
  EXPECT_EQ(next.bytes().data(), last);
  EXPECT_EQ(next.room(), os::MappingStock::kMapping);  // its pages are there already
  EXPECT_EQ(stock.kept(), os::MappingStock::kMostKept - os::MappingStock::kMapping);

  // A buffer that outgrows the stock's mappings has one of its own, and gives the stock's back.
  fill(next, os::MappingStock::kMapping);
  EXPECT_NE(next.bytes().data(), last);
  EXPECT_TRUE(countsUp(next.bytes(), 0));
  EXPECT_EQ(stock.kept(), os::MappingStock::kMostKept);

  for (std::size_t i = 0; i < 2 * os::MappingStock::kMostMappings; ++i) {
    auto& buffer = *buffers.emplace_back(std::make_unique<os::ByteQueue>());
    buffer.drawFrom(stock);
    fill(buffer, os::ByteQueue::kMostFromHeap + 1);
  }
  buffers.clear();
  EXPECT_EQ(stock.mappings(), os::MappingStock::kMostMappings);
}

// A long queue that is read from the front gives back the pages that it has passed, so that what
// was taken is not held twice.
TEST(ByteQueue, GivesBackThePagesThatItHasPassed) {
  os::ByteQueue queue;
  fill(queue, 8 << 20);
  queue.consume(6 << 20);
  EXPECT_EQ(queue.room(), std::size_t{2} << 20);
  EXPECT_TRUE(countsUp(queue.bytes(), 0));
  fill(queue, 1 << 20, 0);
  EXPECT_EQ(queue.size(), std::size_t{3} << 20);
  EXPECT_TRUE(countsUp(queue.bytes(), 0));
}

}  // namespace
}  // namespace orn::test
