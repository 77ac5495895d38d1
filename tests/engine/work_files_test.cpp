// Logical files and index stamps.
#include <gmock/gmock.h>

#include "code/eheaders/logical_files.h"
#include "code/eheaders/time_stamp.h"
#include "platform/os/process.h"
#include "tests/engine/signed_on_engine.h"
#include "tests/support/child_process.h"

namespace orn::test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using WorkFiles = SignedOnEngine;

TEST_F(WorkFiles, AreNamedForTheProcessAndErasedAtTheSignOff) {
  const std::string process = base41(osCurrentProcessId(), 5);
  const std::string thread = base41(osCurrentThreadId(), 2);
  ASSERT_TRUE(g_fopen(scb, "KOVSDD01", "w+b"));
  // Both KOVSDD01 and ornsdd01 name this file, and its name on disk has the thread in it. The name
  // of orndlo1 below has only the process.
  EXPECT_THAT(workFiles(), ElementsAre(StartsWith("orn" + thread + "d01." + process)));
  g_ferase(scb, "ornsdd01");

  g_fopen(scb, "ORNDLO1", "wb")->putBytes(hex("01"));
  g_fopen(scb, "orndlo1", "ab")->putBytes(hex("02"));
  // The append keeps the first byte: 01 and 02, read low byte first, make 0x0201.
  EXPECT_EQ(g_fopen(scb, "orndlo1", "rb")->get<std::uint16_t>(), 0x0201);
  EXPECT_THAT(workFiles(), ElementsAre(StartsWith("orndlo1." + process)));

  std::string path;
  ASSERT_EQ(g_fpath(scb, "ornuswo9", path), 0);
  writeFile(path, "made behind the table's back");
  // Erasing passes over a file the table does not know. Marking it makes it known, so the sign-off
  // then removes it.
  g_ferase(scb, "ornuswo9");
  EXPECT_TRUE(os::exists(path));
  EXPECT_EQ(g_fmark(scb, "ornuswo9"), 0);

  engine.signOffAndLeave();
  EXPECT_TRUE(workFiles().empty());
}

TEST_F(WorkFiles, UnknownAndMissingOnesAreRefused) {
  TraceRecorder trace(scb);
  std::string path;
  EXPECT_FALSE(g_fopen(scb, "orndlo", "wb"));
  EXPECT_FALSE(g_fopen(scb, "ornexin", "rb"));
  EXPECT_THAT(trace.ids, ElementsAre("SVFO3", "SVFO2"));
  EXPECT_FALSE(g_lopen(scb, "ornwor0", os::OpenMode::Truncate).isOpen());
  EXPECT_EQ(g_fpath(scb, "or", path), 8);
  EXPECT_EQ(g_fmark(scb, "ornother"), 8);
  EXPECT_EQ(KOSTmpFileIndexNumber(9), nullptr);
}

TEST_F(WorkFiles, AreNeverSharedAndOutliveNeitherTheirEngineNorTheirProcess) {
  ChildProcess child([&](Peer& parent) {
    KOVEngine own;
    signOn(own);
    g_fopen(own.controlBlock(), "ornexin", "wb");
    // The child stays alive with its engine signed on, so its file remains until the kill, which
    // runs no destructor.
    parent.notifyAndHang();
  });
  ASSERT_TRUE(child.await());
  writeFile(directories.work / "orniq.dat", "not a work file");
  {
    KOVEngine second;
    signOn(second);
    g_fopen(second.controlBlock(), "ornexin", "wb");
    g_fopen(scb, "ornexin", "wb");
    // Four files: orniq.dat and one ornexin for each of three engines, two of them in this
    // process. The end of the block removes that of the second engine.
    EXPECT_EQ(workFiles().size(), 4);
  }
  EXPECT_EQ(workFiles().size(), 3);

  child.kill();
  engine.signOffAndLeave();
  // Signing on clears away the file of the killed process but leaves orniq.dat, which is not named
  // like a work file.
  signOn(engine);
  g_fopen(scb, "ornunw", "wb");
  EXPECT_THAT(workFiles(), ElementsAre("orniq.dat", StartsWith("ornunw.")));
}

TEST(IndexStamps, ArePackedDecimal) {
  // F is the sign that closes the day number, and days count from 000. A tm_year of 126 gives
  // 2026, and 96 gives 2096.
  std::tm time{.tm_sec = 9, .tm_min = 8, .tm_hour = 7, .tm_year = 126, .tm_yday = 0};
  EXPECT_EQ(copyOf(packTimestamp(time)), hex("2026 000F 070809 00"));
  time.tm_yday = 364;
  time.tm_year = 96;
  EXPECT_EQ(copyOf(packTimestamp(time)), hex("2096 364F 070809 00"));
}

TEST(IndexStamps, CountOnWhenTheClockHasNot) {
  // The year 3000 is ahead of the clock, so the stamp must be counted on, with carries in decimal:
  // 9.99 seconds become 10.00, and day 365 passes to day 000 of the next year. Digits that are not
  // decimal carry as well: 1C FF becomes 20 00.
  const std::pair<const char*, const char*> cases[] = {
      {"3000 000F 000000 09", "3000 000F 000000 10"},
      {"3000 000F 000009 99", "3000 000F 000010 00"},
      {"3000 099F 235959 99", "3000 100F 000000 00"},
      {"3099 365F 235959 99", "3100 000F 000000 00"},
      {"3000 000F 00001C FF", "3000 000F 000020 00"},
  };
  for (const auto& [newest, expected] : cases) {
    IndexStamp stamp;
    storeBytes(stamp, 0, hex(newest));
    EXPECT_EQ(copyOf(stampAfter(stamp)), hex(expected));
  }

  IndexStamp now;
  g_pack_timestamp(now);
  EXPECT_GT(stampAfter(now), now);
  // An empty stamp is older than the clock, so the clock's time is taken.
  EXPECT_GE(stampAfter({}), now);
}

}  // namespace
}  // namespace orn::test
