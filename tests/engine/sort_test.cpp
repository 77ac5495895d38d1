// The record sort and the file sort.
#include <algorithm>
#include <filesystem>
#include <random>

#include "code/eheaders/file_sort.h"
#include "code/eheaders/logical_files.h"
#include "code/eheaders/record_sort.h"
#include "tests/engine/signed_on_engine.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

// By the first byte alone, so that most records have equals.
int compareKeys(ByteView a, ByteView b) {
  // An empty record gives an empty key, which sorts before every other.
  return asText(a).substr(0, 1).compare(asText(b).substr(0, 1));
}

class Sorts : public SignedOnEngine {
 protected:
  // Both lengths are included. The generator runs on from call to call, so each call in a test
  // gets different records.
  std::vector<std::string> randomRecords(std::size_t count, std::size_t shortest,
                                         std::size_t longest) {
    std::vector<std::string> records(count);
    for (std::string& record : records) {
      record.resize(shortest + random_() % (longest - shortest + 1));
      for (char& byte : record) byte = static_cast<char>(random_());
    }
    return records;
  }

  static std::vector<std::string> sorted(const std::vector<std::string>& records,
                                         SortOptions options) {
    // Every record is put before the first get. The view from a get is copied at once, and after
    // the end one more get must report the end again.
    const RecordSortPtr sort =
        g_sort_init_idxnumber(0, compareKeys, IndexDirectories::kNumber, options);
    for (const std::string& record : records) {
      EXPECT_EQ(g_sort_put(*sort, asBytes(record)), SortStatus::Ok);
    }
    std::vector<std::string> result;
    ByteView record;
    while (g_sort_get(*sort, record) == SortStatus::Ok) result.emplace_back(asText(record));
    EXPECT_EQ(g_sort_get(*sort, record), SortStatus::End);
    return result;
  }

  std::string pathOf(std::string_view name) {
    std::string path;
    g_fpath(scb, name, path);
    return path;
  }

 private:
  std::mt19937 random_{7};
};

TEST_F(Sorts, RecordsComeBackInOrderAndEqualOnesAsTheyWerePut) {
  // In the last column 0 means that the records fit in the work area: 5000 of about 150 bytes are
  // some 750,000. However many runs there are, they share one file, so the count stays at 1.
  const struct {
    std::size_t count, longest, workArea;
    int runFiles;
  } cases[] = {
      {0, 0, 1'024'000, 0},        {5000, 300, 1'024'000, 0},
      {16'000, 300, 1'024'000, 1}, {20'000, 12, 1000, 1},  // hundreds of runs, and empty records
      {40, 60'000, 64'000, 1},                             // records larger than a merge buffer
  };
  for (const auto& c : cases) {
    int runFiles = 0;
    const FileFaults watch([&](os::FileOperation operation, std::string_view) {
      runFiles += operation == os::FileOperation::Create;
      return 0;
    });
    std::vector<std::string> records = randomRecords(c.count, 0, c.longest);
    const std::vector<std::string> result = sorted(records, {c.workArea});
    // This must be checked before the next sort, whose files the watch would count as well.
    EXPECT_EQ(runFiles, c.runFiles);
    // With the second option set, records come back in the order they were put, so the list must
    // not be sorted until after this line.
    EXPECT_TRUE(sorted(records, {c.workArea, true}) == records) << "spooled " << c.count;
    // The reference must be stable too: 20,000 records share at most 257 keys, the empty one
    // included.
    std::ranges::stable_sort(records, {}, [](const std::string& r) { return r.substr(0, 1); });
    EXPECT_TRUE(result == records) << c.count;
    EXPECT_TRUE(workFiles().empty());
  }
}

TEST_F(Sorts, TheRecordSortReportsItsFailures) {
  const Bytes record(600);
  ByteView next;
  // Two records of 600 bytes exceed the area of 1000, so the second put needs a run file, which
  // this location cannot hold. The get repeats that failure rather than give back an incomplete
  // list.
  RecordSortPtr sort = g_sort_init_location(0, compareKeys, KOVLocation("/nowhere"), {1000});
  EXPECT_EQ(g_sort_put(*sort, Bytes(1000)), SortStatus::RecordTooLong);
  EXPECT_EQ(g_sort_put(*sort, record), SortStatus::Ok);
  EXPECT_EQ(g_sort_put(*sort, record), SortStatus::CannotCreate);
  EXPECT_EQ(g_sort_get(*sort, next), SortStatus::CannotCreate) << "a record is missing";

  sort = g_sort_init_location(0, compareKeys, directories.work.location(), {1000});
  EXPECT_EQ(g_sort_put(*sort, record), SortStatus::Ok);
  EXPECT_EQ(g_sort_put(*sort, record), SortStatus::Ok);
  // The fault begins after both puts have succeeded, so the failing write is one that the get
  // still has to make.
  const FileFaults fullDisk(os::FileOperation::Write, "");
  EXPECT_EQ(g_sort_get(*sort, next), SortStatus::WriteFailed);
}

TEST_F(Sorts, TheFileSortOrdersWholeRecordsBehindTheHeader) {
  // Counts and record lengths. The small and empty cases follow larger ones, so output left over
  // from the case before would show.
  const std::pair<std::size_t, std::size_t> cases[] = {
      {30'000, 16}, {100, 16}, {0, 16}, {70'000, 22}, {5, 200'000}};
  for (const auto& [count, length] : cases) {
    std::vector<std::string> records = randomRecords(count, length, length);
    // The records are captured by reference: called before the sort below this gives the input,
    // and after it the expected output, behind the same 10-byte header.
    const auto content = [&] {
      Bytes bytes = hex("'the header'");
      for (const std::string& record : records) appendBytes(bytes, asBytes(record));
      return bytes;
    };
    writeFile(pathOf("orndlo1"), content());
    ASSERT_EQ(G_SEQ_FILE_SORT(scb, "orndlo1", "ornsdlo", length, 10), FileSortResult::Done);
    std::ranges::sort(records);
    EXPECT_TRUE(readFile(pathOf("ornsdlo")) == content()) << "nothing of the last output is left";
  }
}

TEST_F(Sorts, TheFileSortReportsItsFailures) {
  TraceRecorder trace(scb);
  const auto sort = [&] {
    const auto result = static_cast<int>(G_SEQ_FILE_SORT(scb, "orndlo1", "ornsdlo", 16, 16));
    return std::to_string(result) + " " + trace.lastError;
  };
  const std::string input = pathOf("orndlo1");
  EXPECT_EQ(sort(), "11 UPS13");
  // Behind the 16-byte header 24 bytes remain, one and a half records, so the length is refused.
  writeFile(input, Bytes(40));
  EXPECT_EQ(sort(), "8 UPS17");
  // The file is extended without writing its data. It holds one 16-byte record more than 512 *
  // 393,216 = 201,326,592 bytes, and that is too many.
  std::filesystem::resize_file(input, 16 + 512 * 393'216 + 16);
  EXPECT_EQ(sort(), "8 UPS19");

  // A header and two whole records make the input valid again, so each failure below comes from
  // the fault. The sort fails for either path because it writes to its input file as well as to
  // the output.
  writeFile(input, Bytes(48));
  for (const auto operation : {os::FileOperation::Write, os::FileOperation::Close}) {
    for (const std::string& path : {input, pathOf("ornsdlo")}) {
      const FileFaults fault(operation, path);
      EXPECT_EQ(sort(), "11 UPS18");
    }
  }
}

}  // namespace
}  // namespace orn::test
