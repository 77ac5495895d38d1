// The entry table and the record store.
#include "code/eheaders/fixed_tables.h"

#include "tests/engine/datasets/data_set_fixture.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

class Fix : public DataSetTest {
 protected:
  Fix() {
    create("AFIX", {{control::kEntryLength, 10}});
    EXPECT_EQ(dsapfix(ctl, "AFIX", rc, 100), kRcDone);
    reopen("AFIX", DataSetMode::Update);
  }

  // The first three bytes go in with every change, and offset counts from 1 behind them. The
  // defaults 1 and 7 thus cover bytes 3 to 9, while 3 and 2 cover bytes 5 and 6.
  std::string change(FixPair pair, std::uint16_t offset = 1, std::uint16_t length = 7) {
    area.assign(asBytes("0123456789"));
    return outcome(dsaufix(ctl, "AFIX", rc, area, pair, 10, offset, length, 100));
  }
  std::string get(FixPair pair) {
    if (dsagfix(ctl, "PFIX", rc, area, 100, pair) != kRcDone) return outcome(rc);
    return std::string(asText(area.content()));
  }

  OwnedArea<DataArea> area;
};
using Can = DataSetTest;

// A record has a header of 14 bytes and room for 1637 entries of 10 bytes. At 100 entries a row,
// {16, 36} is entry 1636, the last of the first data record, and {16, 37} opens the next. All
// 10,000 entries need 7 data records, 8 with the control record.
TEST_F(Fix, EntriesLieRowAfterRowAndChangeInParts) {
  EXPECT_EQ(change({16, 36}), "0");
  EXPECT_EQ(change({16, 37}, 3, 2), "0");
  close();
  EXPECT_EQ(sizeOf("ornfixp1.dat"), 8 * 16384);
  EXPECT_FILE("ornfixp1.dat", 16384 + 16374,
              "'0123456789' 03000000 FA3F 0102030405060708 '012' 0000 '56' 000000");
}

TEST_F(Fix, NoChangeIsLostAndEachRecordIsWrittenOnce) {
  int writes = 0;
  const FileFaults watch([&](os::FileOperation operation, std::string_view) {
    writes += operation == os::FileOperation::Write;
    return 0;
  });
  get({0, 0});
  change({0, 1});
  change({0, 2});
  EXPECT_EQ(writes, 0);
  // Entry 9999 lies in another record, so the changed one is written out first: two changes, one
  // write.
  EXPECT_EQ(get({99, 99}), std::string(10, '\0'));
  EXPECT_EQ(writes, 1);
  change({99, 99});
  FixTable table = {2, 7, 8};
  dsauctl(ctl, "AFIX", rc, {{control::kFixTable, table}});

  reopen("AFIX");
  for (const FixPair pair : {FixPair{0, 1}, {0, 2}, {99, 99}}) EXPECT_EQ(get(pair), "0123456789");
  EXPECT_FILE("ornfixp1.dat", 34, "0A00 02 07 08");
}

TEST_F(Fix, NothingOutsideTheTableOrTheEntryIsTouched) {
  const Bytes before = readFile(directory / "ornfixp1.dat");
  EXPECT_EQ(change({0, 100}), "DS23B");
  EXPECT_EQ(get({100, 0}), "DS21A");
  EXPECT_ABEND(get({101, 0}), "DS021");
  EXPECT_ABEND(change({0, 0}, 7, 2), "DS006");
  EXPECT_EQ(get({1, 0}), std::string(10, '\0'));
  reopen("AFIX");
  // Opened without DataSetMode::Update, the data set takes no change, not even one within bounds.
  EXPECT_ABEND(change({0, 0}), "DS005");
  EXPECT_EQ(readFile(directory / "ornfixp1.dat"), before);
}

TEST_F(Fix, AFailingRewriteIsReported) {
  change({0, 0});
  const FileFaults faults(os::FileOperation::Write, ".dat");
  // The change of {0, 0} is still unwritten. Moving on to row 99 has to write it and so meets the
  // fault; after that even a read is refused.
  EXPECT_EQ(change({99, 0}), "DS23A");
  EXPECT_EQ(get({0, 0}), "DS00A");
}

TEST_F(Fix, ARecordOfAnotherGenerationFailsTheDataSet) {
  reopen("AFIX");
  access().primaryStamp[7] = 9;
  EXPECT_EQ(get({0, 0}), "DS00B");
  access().primaryStamp[7] = 8;
  EXPECT_EQ(get({0, 0}), "DS00A") << "until the close";
  reopen("AFIX");
  EXPECT_EQ(get({0, 0}), std::string(10, '\0'));
}

TEST_F(Can, RecordsComeBackByTheirNumber) {
  create("ACAN");
  OwnedArea<DataArea> area;
  area.resize(kCanDataLength - 1);
  EXPECT_ABEND(dsapcan(ctl, "ACAN", rc, area), "DS006");
  for (const char filling : {'a', 'b'}) {
    area.assign(Bytes(kCanDataLength, filling));
    EXPECT_EQ(dsapcan(ctl, "ACAN", rc, area), kRcDone);
  }
  reopen("ACAN");
  EXPECT_FILE("orncanp1.dat", 16384, "02000000 FA3F 0102030405060708 'aa'");

  // Number 1 is the second block of the file, behind the control record. Numbers may go back and
  // repeat.
  for (const std::uint32_t number : {2, 1, 1}) {
    EXPECT_EQ(dsagcan(ctl, "PCAN", rc, number, area), kRcDone);
    EXPECT_EQ(copyOf(area.content()), Bytes(kCanDataLength, 'a' + number - 1));
  }
  // A number past the end is a lasting failure: number 1, read just before, is now refused too.
  EXPECT_EQ(outcome(dsagcan(ctl, "PCAN", rc, 3, area)), "DS24A");
  EXPECT_EQ(outcome(dsagcan(ctl, "PCAN", rc, 1, area)), "DS00A");

  reopen("ACAN");
  access().primaryStamp[7] = 7;
  EXPECT_EQ(outcome(dsagcan(ctl, "PCAN", rc, 1, area)), "DS00C");
  access().primaryStamp[7] = 8;
  EXPECT_EQ(outcome(dsagcan(ctl, "PCAN", rc, 1, area)), "DS00A") << "until the close";
}

}  // namespace
}  // namespace orn::test
