// Opening and closing data sets, and their control records.
#include <set>

#include "code/eheaders/spans.h"
#include "tests/engine/datasets/data_set_fixture.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using enum DataSetMode;
using OpenClose = DataSetTest;
using ControlRecord = DataSetTest;

// Checks the life of a data set from open to close and the control record at its front. The tests
// drive dsaopen, dsaclose and the three control calls dsapctl, dsagctl and dsauctl, mostly through
// the fixture, and compare return codes, slots and bytes on disk. An open data set occupies a slot
// of the access, and a close has to empty it whatever happens. File operations are watched or made
// to fail through FileFaults while such an object exists.
TEST_F(OpenClose, LogicalNamesStandForTheCurrentGenerations) {
  EXPECT_ABEND(open("UDOX", Create), "DS001");
  access().updateGeneration = '2';
  open("PDOX", Create);
  open("UDOX", Create);
  EXPECT_NE(access().slots[5], nullptr);
  EXPECT_NE(access().slots[21], nullptr);
  EXPECT_EQ(filesIn(directory.path()), (std::vector<std::string>{"orndoxp1.dat", "orndoxu2.dat"}));

  // PDOX is already open and stands for ADOX, so the slot is taken under either name.
  EXPECT_ABEND(open("ADOX"), "DS010");
  reopen("ADOX");
  close();
  // A close with nothing open is accepted.
  close();
}

TEST_F(OpenClose, RefusesWhatCannotBeOpened) {
  EXPECT_ABEND(open("AXYZ"), "DS001");
  EXPECT_ABEND(open("ADOX", DataSetMode{'X'}), "DS001");
  EXPECT_ABEND(open("ADIC", Update), "DS001");
  EXPECT_ABEND(open("ACOX", Write), "BT101");
  EXPECT_EQ(outcome(dsaopen(ctl, "1DOX", rc, Read)), "DS01A");
  EXPECT_EQ(trace.lastErrorData, "KOVDOX10");
  // 3000 bytes are no whole number of 2048-byte records.
  writeFile(directory / "orndoxu1.dat", Bytes(3000));
  EXPECT_EQ(outcome(dsaopen(ctl, "1DOX", rc, Write)), "DS01A");
  // A failed open must not leave anything in the slot.
  EXPECT_EQ(access().slots[13], nullptr);
}

TEST_F(OpenClose, EverythingIsOnDiskWhenTheCloseSucceeds) {
  std::set<std::string, std::less<>> unsynced;
  const FileFaults watch([&](os::FileOperation operation, std::string_view path) {
    using enum os::FileOperation;
    // A new file also changes its directory, so the directory counts as unsynced until it has been
    // synced itself.
    if (operation == Create) unsynced.insert(directory.path());
    if (operation == Write) unsynced.emplace(path);
    if (operation == Sync || operation == SyncDirectory) unsynced.erase(std::string(path));
    // Zero lets the operation go ahead; the callback just keeps the books.
    return 0;
  });
  for (const auto kind : {"DIC", "DIL", "DIX", "DEX", "DOX", "COX", "FIX", "CAN"}) {
    create({'B', kind});
  }
  // Proves that the watcher saw something, as the checks for an empty set would otherwise pass
  // without any work being done.
  EXPECT_FALSE(unsynced.empty());
  reopen("BDOX", Update);
  EXPECT_TRUE(unsynced.empty());
  // An update of the control record alone has to reach the disk too.
  dsauctl(ctl, "BDOX", rc, {{control::kDocumentCount, 1}});
  close();
  EXPECT_TRUE(unsynced.empty());
}

TEST_F(OpenClose, AFailingCloseStillFreesEverySlot) {
  const struct {
    os::FileOperation operation;
    std::string suffix;
    const char* id;
  } cases[] = {{os::FileOperation::Write, "orndoxp1.dat", "DS03A"},
               {os::FileOperation::Write, "orndicp1.dat", "DS03A"},
               {os::FileOperation::Sync, "orndoxp1.dat", "DS03B"},
               {os::FileOperation::Sync, "orndicp1.idx", "DS03B"},
               {os::FileOperation::Close, "orndicp1.dat", "DS03B"},
               {os::FileOperation::SyncDirectory, "/", "DS03B"}};
  for (const auto& c : cases) {
    create("ADIC");
    create("ADOX");
    OwnedArea<SpanBuffer> spans;
    // Gives the close a record of document lists that is still to be written, besides the control
    // records.
    spans.add(0);
    ListPosition position = 0;
    dsapspan(ctl, "ADOX", rc, ListWrite::NewList, spans, position);

    const FileFaults faults(c.operation, c.suffix);
    EXPECT_EQ(outcome(dsaclose(ctl, rc)), c.id) << c.suffix;
    // The slots have to be empty after an error as well; the next round creates the same data sets
    // again.
    for (const auto& slot : access().slots) EXPECT_TRUE(slot == nullptr);
  }
}

TEST_F(ControlRecord, EachKindHasItsLayout) {
  const DataSetName names[] = {"ADOX", "1COX", "BDIX", "2DEX", "ADIL"};
  ctl.keySeparator = '|';
  for (const DataSetName name : names) create(name);
  create("AFIX", {{control::kEntryLength, 10}});
  close();

  // The number of the record comes first, then the count of bytes behind the length field: 0x07FA
  // is 2048 - 6, and 0x3FFA in the next line is 16384 - 6. Letter generations carry the primary
  // stamp, digit generations the update stamp.
  EXPECT_FILE("orndoxp1.dat", 0, "01000000 FA07 0102030405060708 'TEST    V03R0101ADOX' 00000000");
  EXPECT_FILE("orncoxu1.dat", 0, "01000000 FA3F 0202030405060708 'TEST    V03R01011COX' 00");
  EXPECT_FILE("ornfixp1.dat", 30, "'AFIX' 0A00 00");
  EXPECT_FILE("orndixp2.dat", 4, "00000000 F6EF 0102030405060708 'TEST    V03R0101BDIX' 00");
  // The key separator stands directly behind the name of the data set.
  EXPECT_FILE("orndexu2.dat", 129, "00 7BEF 0202030405060708 'TEST    V03R01012DEX|' 00");
  EXPECT_FILE("orndilp1.dat", 17,
              "00 EC3F 0102030405060708 00000000 'TEST    V03R0101ADIL' 0000 2000");

  for (const DataSetName name : names) {
    open(name);
    PaddedIndexName indexName{};
    IndexStamp stamp{};
    // A value that no data set holds, to show below that a field unknown to a kind leaves its
    // variable alone.
    char separator = '?';
    EXPECT_EQ(dsagctl(ctl, name, rc,
                      {{control::kIndexName, indexName},
                       {control::kStamp, stamp},
                       {control::kKeySeparator, separator}}),
              kRcDone);
    EXPECT_EQ(indexName, access().indexName);
    // Digits sort before letters, so '1' and '2' select the update stamp.
    EXPECT_EQ(stamp, name.generation() < 'A' ? access().updateStamp : access().primaryStamp);
    EXPECT_EQ(separator, name.kind() == "DEX" ? '|' : '?');
  }
}

TEST_F(ControlRecord, FieldsAreUpdatedInPlace) {
  using namespace control;
  create("ADOX");
  reopen("ADOX", Update);
  // The fields are given in mixed order; each has to land in its own place in the record.
  EXPECT_EQ(dsauctl(ctl, "ADOX", rc,
                    {{kDeletedPrimaryList, 12},
                     {kVacantList, 13},
                     {kHighestDocument, 7},
                     {kDeletedUpdateList, kNoList},
                     {kSectionCount, 3},
                     {kDocumentCount, 17},
                     {kDeletedCount, 20},
                     {kStamp, IndexStamp{}}}),
            kRcDone);
  reopen("PDOX");
  // The fields start behind the name at 34: 12, no list, 13, 7, then 17 (0x11), 3 and 20 (0x14).
  EXPECT_FILE("orndoxp1.dat", 34,
              "0C000000 FFFFFFFF 0D000000 07000000 11000000 0300 0000 14000000");

  IndexStamp stamp{};
  std::uint32_t highest = 0;
  EXPECT_EQ(dsagctl(ctl, "PDOX", rc, {{kStamp, stamp}, {kHighestDocument, highest}}), kRcDone);
  // The stamp passed to the update was not taken over; the record still has that of the access.
  EXPECT_EQ(stamp, access().primaryStamp);
  EXPECT_EQ(highest, 7);
}

TEST_F(ControlRecord, OfAnotherIndexOrUnreadableGivesNoFieldAndFailsTheDataSet) {
  create("ADOX");
  std::uint32_t highest = 99;
  const auto read = [&] {
    return outcome(dsagctl(ctl, "ADOX", rc, {{control::kHighestDocument, highest}}));
  };
  reopen("ADOX");
  access().indexName[0] = 'X';
  EXPECT_EQ(read(), "DS19A");
  access().indexName[0] = 'T';
  // Putting the name right does not help: the failure sticks to the data set until it is reopened.
  EXPECT_EQ(read(), "DS00A") << "until the close";
  reopen("ADOX");
  EXPECT_EQ(read(), "0");
  highest = 99;

  // Replaces the file under the open data set, so the next read finds no whole control record.
  writeFile(directory / "orndoxp1.dat", "short");
  EXPECT_EQ(read(), "DS19B");
  EXPECT_EQ(read(), "DS00A");
  // The variable must keep its old value when the read fails.
  EXPECT_EQ(highest, 99);
}

TEST_F(ControlRecord, MisuseEndsAbnormally) {
  EXPECT_ABEND(dsapctl(ctl, "ADOX", rc), "DS004");
  EXPECT_ABEND(dsagctl(ctl, "ADOX", rc), "DS003");
  EXPECT_ABEND(dsagctl(ctl, "XDOX", rc), "DS001");
  EXPECT_ABEND(dsauctl(ctl, "ACOX", rc, {}), "DS001");
  create("ADOX");
  // create has already written the control record, and a second one is refused.
  EXPECT_ABEND(dsapctl(ctl, "ADOX", rc), "DS011");
  // Writing needs the real generation; the logical name is accepted for reading.
  EXPECT_ABEND(dsapctl(ctl, "PDOX", rc), "DS001");
  EXPECT_ABEND(dsagctl(ctl, "ADOX", rc), "DS003");
  // Updating needs a data set opened in Update mode, not one that is being created.
  EXPECT_ABEND(dsauctl(ctl, "ADOX", rc, {}), "DS005");
}

}  // namespace
}  // namespace orn::test
