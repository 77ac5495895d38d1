/*
 * Tests the memory pool, the table of slots in shared memory and the entry of fixed size, partly
 * through their methods and partly by comparing raw bytes. Numbers lie low byte first, so a change
 * of layout breaks these comparisons even when the methods still agree among themselves. The table
 * is also run against a plain map as a model.
 */
#include <map>
#include <random>

#include "code/template/kovefixd.h"
#include "code/template/kovessql.h"
#include "tests/support/basics.h"
#include "tests/support/child_process.h"

namespace orn::test {
namespace {

// Lies in shared memory as it is, so it may hold no pointers or anything else that is valid in one
// process only.
struct Row {
  void init() { *this = {}; }
  int key() const { return id; }
  bool operator==(const Row&) const = default;

  int id = -1;
  int value = 0;
};
using Table = KOVShSeq<Row, int>;

class SharedTable : public testing::Test {
 protected:
  Bytes segmentStart(std::size_t length) const {
    return copyOf({KOVSharedMemory(key).pointer(), length});
  }

  TempDirectory directory;
  const KOVSharedKey key{directory.path()};
};

TEST_F(SharedTable, PoolCommitsPageByPage) {
  KOVShMemPool pool(key);
  EXPECT_EQ(pool.attach(), nullptr);
  ASSERT_TRUE(pool.create(10'000));
  // The header holds the total, used and committed bytes and counts itself: 10000 + 12 is 0x271C.
  // 4084 + 12 fills the first page of 4096 exactly, and one more byte commits a second. With 8197
  // bytes used, 1815 are left, so 1816 is refused and the header stays as it was.
  const struct {
    std::uint32_t size;
    bool fits;
    const char* header;
  } steps[] = {
      {4084, true, "1C270000 00100000 00100000"},  {1, true, "1C270000 01100000 00200000"},
      {4000, true, "1C270000 A11F0000 00200000"},  {100, true, "1C270000 05200000 1C270000"},
      {1816, false, "1C270000 05200000 1C270000"}, {1815, true, "1C270000 1C270000 1C270000"},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(pool.allocate(step.size) != nullptr, step.fits);
    EXPECT_EQ(segmentStart(12), hex(step.header)) << step.size;
  }
}

TEST_F(SharedTable, IsChangedByAnotherProcess) {
  Table table(key, 3);
  table.set_extraSize(4);
  table.init(KOV_ACCESS_CREATE);
  table.add({1, 10});
  ChildProcess other([&](Peer&) {
    // The 99 has no effect on attaching; the capacity comes from the segment.
    Table attached(key, 99);
    attached.init(KOV_ACCESS_ATTACH);
    EXPECT_EQ(attached.maxNumberOfElements(), 3);
    *static_cast<char*>(attached.get_extraArea()) = 'X';
    attached.add({2, 20});
    attached.removeAt(Table::Cursor(attached, 0));
  });
  ASSERT_EQ(other.wait(), 0);
  // The segment has 12 + 16 + 4 + 3 * 12 = 68 bytes (0x44), of which 56 (0x38) are used, as the
  // third slot was never filled. The last word of a slot is 1 when it is free. The removed row
  // keeps its old bytes 1 and 10.
  EXPECT_EQ(segmentStart(56), hex("44000000 38000000 44000000"
                                  "03000000 02000000 01000000 04000000 'X' 000000"
                                  "01000000 0A000000 01000000  02000000 14000000 00000000"));
}

TEST_F(SharedTable, AgreesWithAMapOfSlots) {
  constexpr unsigned kCapacity = 12;
  Table table(key, kCapacity);
  table.init(KOV_ACCESS_CREATE);
  std::map<unsigned, Row> model;
  std::mt19937 random(2);
  // Two steps in five add a row and the others pick a random slot to remove from, so the table
  // hovers around 8 of 12 rows, where 0.4 = 0.6 * 8 / 12.
  for (int step = 0; step < 2000; ++step) {
    const Row row{int(random() % 5), step};
    Table::Cursor cursor(table, random() % kCapacity);
    if (random() % 5 < 2) {
      unsigned lowestFree = 0;
      while (model.contains(lowestFree)) ++lowestFree;
      ASSERT_EQ(table.add(row, cursor), lowestFree < kCapacity);
      if (lowestFree < kCapacity) model[lowestFree] = row;
    } else if (model.erase(cursor.slot()) == 1) {
      table.removeAt(cursor);
    } else {
      // The model has no row in this slot, so it is free and both calls must fail.
      EXPECT_RAISES(table.removeAt(cursor), Error::TableSlotFree);
      EXPECT_RAISES(table.replaceAt(row, cursor), Error::TableSlotFree);
    }

    std::map<unsigned, Row> forward, backward, located;
    const auto note = [&](auto& seen) { seen[cursor.slot()] = table.elementAt(cursor); };
    for (bool on = table.setToFirst(cursor); on; on = table.setToNext(cursor)) note(forward);
    for (bool on = table.setToLast(cursor); on; on = table.setToPrevious(cursor)) note(backward);
    // All ids are below 5, so these searches together have to find every row, including those that
    // share an id.
    for (int id = 0; id < 5; ++id) {
      for (bool on = table.locate(id, cursor); on; on = table.locateNext(id, cursor)) note(located);
    }
    ASSERT_TRUE(forward == model && backward == model && located == model) << step;
    ASSERT_EQ(table.numberOfElements(), model.size());
  }
}

TEST_F(SharedTable, RefusesWhatCannotBe) {
  EXPECT_RAISES(Table(key, 1).init(KOV_ACCESS_ATTACH), Error::SegmentNotFound);
  EXPECT_RAISES(Table(key, 65536).init(KOV_ACCESS_CREATE), Error::SegmentCreate);
  EXPECT_RAISES(Table(key, 0).init(KOV_ACCESS_CREATE), Error::SegmentAllocate);
  Table table(key, 2);
  // This is 16 below 2^32, so the total with header and slots no longer fits into 32 bits.
  table.set_extraSize(0xFFFFFFF0);
  EXPECT_RAISES(table.init(KOV_ACCESS_CREATE), Error::SegmentCreate);
  table.set_extraSize(0);
  // Succeeds with the same object and key, so the failed attempts have left no segment behind.
  table.init(KOV_ACCESS_CREATE);
  EXPECT_RAISES(Table(key, 2).init(KOV_ACCESS_CREATE), Error::SegmentCreate);
}

TEST(FixedEntry, KeepsOldBytesButNeverMoreThanItsCapacity) {
  KOVShFixEntry<8> entry("12345", 5);
  // Overwrites three bytes and sets the length to 3. The old '45' stays and is written out, but
  // does not count in the comparison.
  entry.set_value("abc", 3);
  EXPECT_TRUE(entry == KOVShFixEntry<8>("abc", 3));
  EXPECT_RAISES(entry.set_value("123456789", 9), Error::ValueTooLong);
  MemoryMedia media;
  entry.write(media);
  EXPECT_EQ(media.bytes(), hex("03000000 'abc45' 000000"));

  // A length of 9 exceeds the capacity of 8 and is refused on reading as well.
  MemoryMedia damaged(hex("09000000 '12345678'"));
  EXPECT_RAISES(entry.read(damaged), Error::ValueTooLong);
}

}  // namespace
}  // namespace orn::test
