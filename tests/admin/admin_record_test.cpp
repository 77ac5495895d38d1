// The admin record of an index and its file, without an instance.
#include <gmock/gmock.h>

#include <sstream>

#include "code/headers/admin/admin_entry.h"
#include "code/headers/admin/admin_file.h"
#include "code/headers/admin/index_properties.h"
#include "tests/support/basics.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using os::FileOperation;
using testing::ElementsAre;

// Every field has a value of its own.
KOVShAtEntry sampleEntry() {
  KOVShAtEntry entry;
  entry.set_indexID(KOVIndexID("BOOKS"));
  // Only the working copy is filled. A test that looks at the committed copy has to call commit
  // first.
  KOVAtIndexInfo& info = entry.get_workingInfo();
  info.set_selectors({2, 1, 0});
  info.set_docErrorCount(3);
  info.set_primaryDocCount(0x0400);
  info.set_secondaryDocCount(5);
  info.set_indexType(7);
  info.set_indexFlags(1);
  info.set_ccsid(1208);
  info.set_serverLS(KOVLibraryService("srv"));
  info.set_clientLS(KOVLibraryService("cl"));

  KOVAtCtr& reorg = info.record(IndexFunction::Reorg);
  reorg.set_enabled(KOVTime(0x11));
  reorg.set_inProcess(KOVTime(0x12));
  reorg.set_inError(KOVTime(0x13));
  reorg.set_lastStart(KOVTime(0x14));
  reorg.set_lastStop(KOVTime(0x15));
  reorg.set_reason(KOVReason("RD213"));
  using enum IndexFunction;
  // The mark is raised before it is used, so Update gets 0xA1 and PeriodicUpdate, the ninth, 0xA9.
  // The order of this list is the order in which sampleFile expects the records.
  std::uint64_t mark = 0xA0;
  for (IndexFunction function : {Update, Search, CleanUp, Queue, PeriodicCleanUp, AutoMachine,
                                 PeriodicReorg, PeriodicUpdateGID, PeriodicUpdate}) {
    info.record(function).set_enabled(KOVTime(++mark));
  }
  info.get_update().set_runStart(KOVTime(0x21));
  info.get_queue().set_qsize(-2);
  info.get_auto().machine.requestStop();
  // This differs from the KOVAUTO_NONE that a loaded record has, which shows that the state does
  // not come back from the file.
  info.get_auto().state = KOVAUTO_REORG;
  KOVAtPCtr& schedule = info.get_auto().cleanUp;
  schedule.set_startTime(KOVTime(0x31));
  schedule.set_lastTime(KOVTime(0x32));
  schedule.set_nextTime(KOVTime(0x33));
  schedule.set_pitTime(KOVTime(0x34));
  schedule.set_repeat(0x35);
  schedule.set_threshold(0x36);
  return entry;
}

// Builds the expected file by hand, field by field, so that a change of the layout shows up as a
// difference. Numbers have their low byte first: the 0x0400 primary documents stand as 00040000,
// and a queue size of -2 as FEFFFFFF.
Bytes sampleFile() {
  // A time takes eight bytes, hence sixteen digits: two for the low byte given here and fourteen
  // zeros.
  const auto time = [](const std::string& byte) { return byte + "00000000000000"; };
  const auto times = [&](int count) { return std::string(16 * count, '0'); };
  const auto disabledSince = [&](const char* byte) { return time(byte) + times(4) + "0200"; };
  const std::string noSchedule = times(4) + "00000000 00000000";
  // The length before a text counts its own two bytes: 'RD213' has 0700 for 2 + 5, 'cl' has 0400,
  // and an empty reason is 0200 alone.
  const std::string fields[] = {
      "C800 0200",
      "02000000 01000000 00000000 03000000 00040000 05000000 07000100 B8040000",
      time("11") + time("12") + time("13") + time("14") + time("15") + "0700 'RD213'",
      disabledSince("A1") + time("21"),
      disabledSince("A2"),
      disabledSince("A3"),
      disabledSince("A4") + "FEFFFFFF",
      disabledSince("A5") + time("31") + time("32") + time("33") + time("34") + "35000000 36000000",
      disabledSince("A6") + "01000000",
      disabledSince("A7") + noSchedule,
      disabledSince("A8") + noSchedule,
      disabledSince("A9") + noSchedule,
      "0500 'srv' 0400 'cl' 0700 'BOOKS'"};
  std::string digits;
  for (const std::string& field : fields) digits += field;
  return hex(digits);
}

class AdminFile : public testing::Test {
 protected:
  // Writing takes the working copy of the entry and reading fills the committed one, so a loaded
  // entry needs begin before it can be stored again unchanged.
  bool store(const KOVShAtEntry& entry) { return file_.write(Persistent(entry)); }
  bool load(KOVShAtEntry& entry) {
    Persistent record(entry);
    return file_.read(record);
  }

  TempDirectory directory_;
  std::string path_ = directory_ / "ornadmtb.dat";
  KOVAtFile file_{directory_.location(), kAdminFileName};
};

TEST_F(AdminFile, HoldsTheWorkingCopyByteForByte) {
  file_.create();
  EXPECT_EQ(readFile(path_), hex("C800 0200"));
  ASSERT_TRUE(store(sampleEntry()));
  EXPECT_EQ(readFile(path_), sampleFile());
  EXPECT_THAT(filesIn(directory_.path()), ElementsAre("ornadmtb.dat"));
}

TEST_F(AdminFile, IsReadIntoTheCommittedCopy) {
  writeFile(path_, sampleFile());
  file_.init();
  KOVShAtEntry entry;
  ASSERT_TRUE(load(entry));
  // Type 1 and code page 100 are what a new entry starts with. The sample has 7 and 1208, so the
  // load has left the working copy alone.
  EXPECT_EQ(entry.get_workingInfo().get_indexType(), 1);
  EXPECT_EQ(entry.get_workingInfo().get_ccsid(), 100);
  EXPECT_EQ(entry.get_committedInfo().get_auto().state, KOVAUTO_NONE);

  entry.begin();
  ASSERT_TRUE(store(entry));
  EXPECT_EQ(readFile(path_), sampleFile());
}

TEST_F(AdminFile, RefusesAMissingOrForeignFile) {
  EXPECT_RAISES(file_.init(), 1000);
  // A file shorter than the four bytes of the header gives 1003, and a whole header with another
  // value in either half gives 1026.
  const struct {
    const char* content;
    int error;
  } cases[] = {{"", 1003}, {"C800 02", 1003}, {"C800 0300", 1026}, {"C900 0200", 1026}};
  for (const auto& c : cases) {
    writeFile(path_, hex(c.content));
    EXPECT_RAISES(file_.init(), c.error) << c.content;
  }
  EXPECT_RAISES(KOVAtFile(KOVLocation(directory_ / "none"), kAdminFileName).create(), 1007);
}

TEST_F(AdminFile, NoticesEveryTruncationAndAnImpossibleSelector) {
  const Bytes whole = sampleFile();
  KOVShAtEntry entry;
  // Starts at 4 because init needs the whole header. From there on init succeeds, and the missing
  // rest is reported by a read that returns false instead of raising.
  for (std::size_t size = 4; size < whole.size(); ++size) {
    writeFile(path_, ByteView(whole).first(size));
    file_.init();
    EXPECT_FALSE(load(entry)) << size;
  }
  // These are the offsets of the low bytes of the three selectors, right behind the header. A 3 in
  // any of them makes the read fail.
  for (std::size_t selector : {4, 8, 12}) {
    Bytes damaged = whole;
    damaged[selector] = 3;
    writeFile(path_, damaged);
    EXPECT_FALSE(load(entry)) << selector;
  }
}

TEST_F(AdminFile, ReportsEveryFailureOfARewriteAndKeepsTheOldContent) {
  writeFile(path_, sampleFile());
  file_.init();
  std::vector<FileOperation> steps;
  // Each round lets one later operation fail. Seven operations make up a rewrite, so rounds 0 to 6
  // fail and round 7 runs through and ends the loop.
  for (std::size_t failing = 0;; ++failing) {
    steps.clear();
    writeFile(path_, sampleFile());
    FileFaults faults([&](FileOperation operation, std::string_view) {
      steps.push_back(operation);
      // The operation has just been added to the list, so a size of failing + 1 means that this is
      // the one to fail.
      return steps.size() == failing + 1 ? ENOSPC : 0;
    });
    bool stored = false;
    const int error = errorOf([&] { stored = store(KOVShAtEntry()); });
    if (steps.size() <= failing) {
      EXPECT_TRUE(stored);
      break;
    }
    EXPECT_FALSE(stored) << failing;
    // Only a failed creation or a failed first write raises. Later failures are told by the false
    // result alone, so a caller has to look at both.
    EXPECT_EQ(error, failing == 0 ? 1007 : failing == 1 ? 1003 : 0) << failing;
    // By the time the directory is synchronized, the rename has already put the new file in place,
    // so the old content can no longer be expected.
    if (steps[failing] != FileOperation::SyncDirectory) {
      EXPECT_EQ(readFile(path_), sampleFile()) << failing;
    }
  }
  using enum FileOperation;
  EXPECT_THAT(steps, ElementsAre(Create, Write, Write, Sync, Close, Rename, SyncDirectory));
}

TEST(AdminEntry, PrintsItsCommittedCopy) {
  KOVShAtEntry entry = sampleEntry();
  // Without the commit the output would show the values of a new entry, since the sample fills the
  // working copy.
  entry.commit();
  std::ostringstream out;
  out << entry;
  EXPECT_EQ(out.str(),
            "=============== KOVShAtEntry ==================\n index name          : BOOKS\n"
            "_primary :2\n_secondary : 1\n_feature   : 0\n_docErrorCount : 3\n"
            "_primaryDocCount : 1024\n_secondaryDocCount : 5\n_type : 7\n_indexFlags : 1\n"
            "_ccsid: 1208\n");
}

TEST(IndexProperties, ChangeTheLibraryServicesOfTheRecord) {
  const KOVLibraryInfo library;
  KOVAtIndexInfo info;
  KOVIndexProperties properties(library, info);
  EXPECT_FALSE(properties.libraryServicesChanged());
  // The client comes before the server in both the setter and the getter. The change goes straight
  // into the caller's info, as the next but one check shows.
  properties.set_libraryServices(KOVLibraryService("a"), KOVLibraryService("b"));
  EXPECT_TRUE(properties.libraryServicesChanged());
  EXPECT_EQ(info.get_serverLS().view(), "b");

  KOVLibraryService client;
  KOVLibraryService server;
  properties.get_libraryServices(client, server);
  EXPECT_EQ(client.view(), "a");
  EXPECT_EQ(server.view(), "b");
}

}  // namespace
}  // namespace orn::test
