// The index handler and the key files under it.
#include "code/eheaders/index_handler.h"

#include <set>

#include "tests/engine/datasets/data_set_fixture.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using enum RequestType;

// The records are kept short: the handler takes their length from the request block.
class IndexHandler : public DataSetTest {
 protected:
  static constexpr std::uint32_t kRecordLength = 136;

  int run(RequestType type, const RequestArguments& arguments = {}) {
    request.REQTYPE = type;
    int result = 0;
    g_index_handler(ctl, request, result, arguments, record);
    return result;
  }
  void start(DataSetName name, std::uint32_t keyLength, RequestType type = Create) {
    request = {.REQTAB = name, .keyLength = keyLength, .recordLength = kRecordLength};
    ASSERT_EQ(run(type), 0);
  }
  // The big-endian number makes the order of the bytes that of the numbers. A record with the
  // 8-byte key holds it little-endian instead, as two 4-byte numbers of which the first is 1.
  Bytes keyed(std::uint32_t number) const {
    Bytes bytes(kRecordLength);
    bytes[0] = 1;
    if (request.keyLength == 8) {
      storeLE<std::uint32_t>(bytes, 4, number);
    } else {
      storeBE<std::uint32_t>(bytes, 1, number);
    }
    return bytes;
  }
  void appendKeys(std::uint32_t first, std::uint32_t last) {
    for (; first <= last; ++first) ASSERT_EQ(run(Append, {.record = keyed(first)}), 0);
  }

  KOVDSARQ request;
  Bytes record = Bytes(kRecordLength);
};

TEST_F(IndexHandler, NamesTheFilesOfADataSet) {
  EXPECT_EQ(dataSetFiles("ADIC").data, "orndicp1.dat");
  EXPECT_EQ(dataSetFiles("BDEX").key, "orndexp2.idx");
  EXPECT_EQ(dataSetFiles("2DOX").data, "orndoxu2.dat");
  EXPECT_EQ(dataSetFiles("1CAN").key, "");
  EXPECT_EQ(dataSetFiles("PDOX").data, "");
}

TEST_F(IndexHandler, EndsAbnormallyOnARequestThatMakesNoSense) {
  const struct {
    DataSetName name;
    RequestType type;
    const char* id;
  } cases[] = {
      {"PDOX", OpenRead, "BT102"},       {"AXYZ", OpenRead, "BT101"},
      {"ADOX", RequestType{0}, "BT100"}, {"ADOX", RequestType{10}, "BT100"},
      {"ADOX", ReadNext, "BT101"},       {"ACOX", Rewrite, "BT101"},
      {"AFIX", OpenWrite, "BT101"},      {"ADEX", OpenUpdate, "BT101"},
  };
  for (const auto& c : cases) {
    request.REQTAB = c.name;
    EXPECT_ABEND(run(c.type), c.id);
  }
}

TEST_F(IndexHandler, AppendsBehindTheRecordsThatAreThere) {
  writeFile(directory / "orndoxp1.dat", Bytes(5 * kRecordLength));
  start("ADOX", 4, OpenWrite);
  EXPECT_EQ(request.recordCount, 5);
  EXPECT_EQ(run(Append, {.record = keyed(7)}), 0);
  // Five records of 136 bytes were there, so the new one is number 6, counted from 1.
  EXPECT_EQ(run(Read, {.recordNumber = 6}), 0);
  EXPECT_EQ(record, keyed(7));
  EXPECT_EQ(run(Read, {.recordNumber = 7}), kEndOfFile);
}

TEST_F(IndexHandler, AFileNeverOutgrowsItsPositions) {
  start("ADOX", 4);
  // This leaves room for exactly one record below the highest 4-byte position. The second append
  // must fail without changing the size.
  ASSERT_EQ(request.files->dataFile.truncate(0xFFFFFFFFull - kRecordLength), 0);
  EXPECT_EQ(run(Append, {.record = keyed(1)}), 0);
  EXPECT_EQ(run(Append, {.record = keyed(2)}), EFBIG);
  EXPECT_EQ(request.files->dataFile.size(), 0xFFFFFFFF);
}

// A node has 2048 bytes: 20 of header and 14 entries of 138, each a key of 130 bytes, a record
// position and a child. Key 15 finds the leaf full and moves into a new root, with an empty leaf
// to its right that takes key 16. Its record position is 14 * 136 = 1904, or 0x770.
TEST_F(IndexHandler, TheKeyThatDoesNotFitMovesIntoANewRoot) {
  start("ADEX", 130);
  appendKeys(1, 14);
  EXPECT_EQ(sizeOf("orndexp1.idx"), 2048);
  appendKeys(15, 16);
  EXPECT_ABEND(run(Append, {.record = keyed(16)}), "BTIKI");
  EXPECT_EQ(run(Close), 0);

  EXPECT_EQ(sizeOf("orndexp1.idx"), 3 * 2048);
  EXPECT_FILE("orndexp1.idx", 0, "00080000 0E00 0000 FFFFFFFF 00080000 0E00 0000 01 00000001");
  EXPECT_FILE("orndexp1.idx", 2048, "00000000 0E00 0000 00000000 FFFFFFFF 0100 0000 01 0000000F");
  EXPECT_FILE("orndexp1.idx", 2048 + 150, "70070000 00100000 FFFF");
  EXPECT_FILE("orndexp1.idx", 4096, "00080000 0E00 0000 FFFFFFFF 00080000 0100 0000 01 00000010");
}

// Entries of 16 bytes fit 126 to a node, so keys 2 to 127 fill the leaf and 128 becomes the root,
// with its record at 126 * 136 = 17136. The data file keeps the numbers little-endian; in the tree
// they are turned, so that comparing bytes puts them in numeric order.
TEST_F(IndexHandler, KeepsNumericKeysBigEndianInTheTree) {
  start("ADIX", 8);
  appendKeys(2, 128);
  EXPECT_EQ(run(Close), 0);
  EXPECT_FILE("orndixp1.dat", 0, "01000000 02000000");
  EXPECT_FILE("orndixp1.idx", 16, "7E00 0000 00000001 00000002 00000000 FFFFFFFF");
  EXPECT_FILE("orndixp1.idx", 2048 + 16, "0100 0000 00000001 00000080 F0420000 00100000");
  EXPECT_FILE("orndixp1.idx", 4096 + 16, "0000 0000 FFFFFFFF");
}

TEST_F(IndexHandler, FindsTheNextKeyInTreesOfEveryHeight) {
  // A tree of h full levels holds 15^h - 1 keys, so 14 and 224 just fill one and two levels, while
  // 15, 225 and 3375 are the first to need another.
  for (const std::size_t keys : {0, 1, 14, 15, 224, 225, 226, 3375, 3700}) {
    start("ADEX", 130);
    std::set<std::uint32_t> model;
    for (std::uint32_t key = 0; model.size() < keys;) {
      key += 1 + below(3);
      model.insert(key);
      appendKeys(key, key);
    }
    ASSERT_EQ(run(Close), 0);

    start("ADEX", 130, OpenRead);
    // The keys have gaps of up to two numbers, so many probes fall between them and must find the
    // next higher key. Probes behind the last key get kNoRecord.
    for (std::uint32_t key = 0; key < 2 * keys + 200; ++key) {
      auto next = model.lower_bound(key);
      ASSERT_EQ(run(Read, {.key = keyed(key)}), next == model.end() ? kNoRecord : 0) << key;
      if (next == model.end()) continue;
      ASSERT_EQ(record, keyed(*next));
      ASSERT_EQ(run(ReadNext), ++next == model.end() ? kNoRecord : 0);
      ASSERT_TRUE(next == model.end() || record == keyed(*next));
    }
  }
}

TEST_F(IndexHandler, AReaderKeepsTheNodesItHasPassed) {
  start("ADEX", 130);
  appendKeys(1, 400);  // three levels
  ASSERT_EQ(run(Close), 0);
  start("ADEX", 130, OpenRead);
  for (const std::uint32_t key : {7, 390, 200}) ASSERT_EQ(run(Read, {.key = keyed(key)}), 0);

  // Found again, each costs the read of its record alone.
  for (const std::uint32_t key : {200, 7, 390}) {
    const std::uint64_t before = readCalls();
    ASSERT_EQ(run(Read, {.key = keyed(key)}), 0);
    // One of the two calls is the counting's own, as the comment above allows only one for the
    // record.
    EXPECT_EQ(readCalls() - before, 2) << key;
    EXPECT_EQ(record, keyed(key));
  }
}

TEST_F(IndexHandler, ADataFileThatWasCutShortIsNotTakenForComplete) {
  // With 15 keys the step to the lost record goes from the left leaf up to the root, with 16 from
  // the root down into the right leaf. The tree still has the key, so the answer is kEndOfFile and
  // not kNoRecord.
  for (const std::uint32_t keys : {15, 16}) {
    start("ADEX", 130);
    appendKeys(1, keys);
    ASSERT_EQ(request.files->dataFile.truncate((keys - 1) * kRecordLength), 0);
    EXPECT_EQ(run(Read, {.key = keyed(keys - 1)}), 0);
    EXPECT_EQ(run(ReadNext), kEndOfFile);
  }
}

TEST_F(IndexHandler, ADamagedNodeEndsTheSearch) {
  // The root lies at 2048, with its leftmost child at byte 8 and its count of keys at byte 16. The
  // search for key 1 follows that child: to the root itself, to a position inside a node, or to
  // 65536, behind the end of the file. The last case claims 15 keys where 14 fit.
  const struct {
    std::size_t offset;
    const char* bytes;
  } cases[] = {{2048 + 8, "00080000"},  // a cycle
               {2048 + 8, "01000000"},
               {2048 + 8, "00000100"},
               {2048 + 16, "0F00"}};
  for (const auto& c : cases) {
    start("ADEX", 130);
    appendKeys(1, 20);
    ASSERT_EQ(run(Close), 0);
    patch("orndexp1.idx", c.offset, hex(c.bytes));
    start("ADEX", 130, OpenRead);
    EXPECT_ABEND(run(Read, {.key = keyed(1)}), "BTRRE");
  }
  writeFile(directory / "orndexp1.idx", "");
  EXPECT_ABEND(run(OpenRead), "BTRSR");
  // An open that fails must leave no files in the request.
  EXPECT_EQ(request.files, nullptr);
}

TEST_F(IndexHandler, EveryFailingWriteOfANodeHasItsId) {
  std::vector<std::string> ids;
  // Each round lets one later write to the key file fail. Equal ids in a row are merged, so BTIWR
  // shows up again only after another id. The last round must lie beyond the final write, or the
  // empty id of an undisturbed run would be missing from the list.
  for (int failing = 1; failing <= 22; ++failing) {
    int writes = 0;
    const FileFaults faults([&](os::FileOperation operation, std::string_view path) {
      const bool counts = operation == os::FileOperation::Write && path.ends_with(".idx");
      return counts && ++writes == failing ? EIO : 0;
    });
    const std::string id = abendOf([&] {
      start("ADEX", 130);
      appendKeys(1, 15);
      run(Close);
    });
    if (ids.empty() || ids.back() != id) ids.push_back(id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"BTSWR", "BTIWR", "BTCNR", "BTIWR", "BTCNN", "BTIWR",
                                           "BTWSW", ""}));
}

}  // namespace
}  // namespace orn::test
