// Collections: numbers, work files, id maps, deleted and vacant lists, and counts.
#include <gmock/gmock.h>

#include "tests/indexing/engine_rig.h"

namespace orn::test {
namespace {

using Counts = EngineRig::Counts;
using testing::ElementsAre;
using testing::IsEmpty;

// Numbers are handed out in spans of 2048, and a first build leaves 0 unused. With 100 documents,
// 1 to 100 are taken, and 0 and 101 to 2047 are vacant. 2047 documents fill the first span
// exactly, and one more opens the span that ends at 4095.
TEST(Collection, AFirstBuildNumbersFromOneAndMarksTheRestOfItsSpanVacant) {
  const struct {
    std::uint32_t documents;
    Numbers vacant;
  } cases[] = {
      {0, numbersFrom(0, 2047)},
      {100, Numbers{0} + numbersFrom(101, 2047)},
      {2047, {0}},
      {2048, Numbers{0} + numbersFrom(2049, 4095)},
      {4095, {0}},
  };
  EngineRig rig;
  for (const auto& c : cases) {
    // Without generations the next run is a first build again, although the files of the last case
    // are still there.
    rig.generations = {};
    EXPECT_EQ(rig.collect([&] { rig.add(numbersFrom(1, c.documents)); }), Counts(c.documents, 0));
    const StoredIndex index = rig.stored();
    EXPECT_EQ(index.vacant, c.vacant) << c.documents;
    for (const auto& [id, number] : index.live) ASSERT_EQ(id, idOf(number));
  }
  EXPECT_THAT(rig.engine.exits,
              ElementsAre("open", "start", "close", "end1", "end2", "end3", "end4", "end5"));
  EXPECT_THAT(rig.workFiles(), IsEmpty());
}

// 5000 documents reach into the third span, which ends at 6143, so the update numbers from 6144:
// "new" gets 6144 and the new version of document 3 gets 6145. The next run carries both over
// under their numbers and gives the newer "new" 6146, which leaves 6144 deleted. The last run adds
// nothing and must change nothing.
TEST(Collection, AnUpdateStartsANewSpanAndCarriesTheOldUpdateOver) {
  EngineRig rig;
  rig.collect([&] { rig.add(numbersFrom(1, 5000)); });
  EXPECT_EQ(rig.collect([&] {
    rig.add("new", 7);
    rig.add(idOf(3), 8);
    // A repeated id counts once and an unknown one not at all: 5000 less the documents 3, 4 and
    // 4999 makes 4997.
    rig.remove({4, 4, 4999, 77777});
  }),
            Counts(4997, 2));
  EXPECT_EQ(rig.collect([&] { rig.add("new", 9); }), Counts(4997, 2));
  EXPECT_EQ(rig.collect([] {}), Counts(4997, 2));

  const StoredIndex index = rig.stored();
  EXPECT_EQ(index.live.at(idOf(3)), 6145U);
  EXPECT_EQ(index.live.at("new"), 6146U);
  EXPECT_EQ(index.wordCounts.at(6145), 8U);
  EXPECT_EQ(index.wordCounts.at(6146), 9U);
  EXPECT_EQ(index.deleted, (Numbers{3, 4, 4999, 6144}));
  EXPECT_TRUE(index.inDix.contains(6144));
}

TEST(Collection, WritesItsWorkFilesToTheByte) {
  EngineRig rig;
  rig.collect([&] { rig.add(numbersFrom(1, 300)); });
  std::map<std::string, Bytes> files;
  // The work files are gone when the run ends, so they are copied at the first exit that finds
  // them complete.
  rig.engine.onExit = [&](std::string_view exit, Pavseqrb&) {
    if (exit != "end1") return;
    for (const char* name : {"ornexin", "orndln1", "orndlo1"}) {
      files[name] = readFile(rig.workFile(name));
    }
  };
  rig.collect([&] {
    rig.cancel(idOf(258));
    rig.add("0123456789", 0x0305);
  });
  // The cancelled document has used up 2048, so this one has 2049, stored low byte first as 01 08.
  // The length 0C is 12: ten bytes of id and two for the length itself.
  EXPECT_EQ(files["ornexin"],
            hex("'ornexin' 00 '              ' 01080000 05030000 0C00 '0123456789'"));
  // These two lists store numbers high byte first: 0800 is 2048, the new number of the cancelled
  // document, and 0102 below is 258, its old one. Starting a document already gives up its old
  // version, even if it is cancelled later.
  EXPECT_EQ(files["orndln1"], hex("'orndln1' 00 '        ' 00000000 00000800 'Y    ' 000000"));
  EXPECT_EQ(files["orndlo1"], hex("'orndlo1' 00 '        ' 00000102 00000000 'D    ' 000000"));
}

TEST(Collection, FindsRemovedDocumentsInAnyOrderAndOverManyBatches) {
  EngineRig rig;
  rig.collect([&] { rig.add(numbersFrom(1, 3000)); });
  rig.collect([&] { rig.add(numbersFrom(3001, 4000)); });
  const Counts counts = rig.collect([&] {
    // The ids come in falling order here and in rising order below, and they hit the update
    // generation as well as the primary one.
    for (std::uint32_t id = 4000; id > 2000; --id) rig.remove({id});
    rig.remove(numbersFrom(2, 2000));
  });
  EXPECT_EQ(counts, Counts(1, 0));
  EXPECT_EQ(rig.stored().live, (Documents{{idOf(1), 1}}));
}

TEST(Collection, CancelledAndUnfinishedDocumentsKeepTheirNumbersAndAreDeleted) {
  EngineRig rig;
  const Counts counts = rig.collect([&] {
    rig.cancel("a");
    rig.engine.startDocument(KOVDocumentID("b"));
    rig.add("c");
    // Nobody ends "d", so the end of the collection has to treat it as cancelled, as the start of
    // "c" did with "b".
    rig.engine.startDocument(KOVDocumentID("d"));
  });
  EXPECT_EQ(counts, Counts(1, 0));
  EXPECT_EQ(rig.stored().live, (Documents{{"c", 3}}));
  EXPECT_EQ(rig.stored().deleted, (Numbers{1, 2, 4}));
}

TEST(Collection, OfSeveralDocumentsWithOneKeyTheLastStays) {
  EngineRig rig;
  const Counts first = rig.collect([&] {
    rig.engine.controlBlock().keySeparator = '|';
    // The key is the part of an id before the separator, so "x|9" and "x|1" share the key "x",
    // while "xy" is a key of its own. The five ids get 1 to 5, and of each key the highest number
    // stays.
    for (const char* id : {"x|9", "xy", "x|1", "z", "z"}) rig.add(id);
  });
  EXPECT_EQ(first, Counts(3, 0));
  EXPECT_EQ(rig.stored().live, (Documents{{"x|1", 3}, {"xy", 2}, {"z", 5}}));

  rig.engine.controlBlock().keySeparator = 0;  // an update takes it from the primary generation
  rig.collect([&] {
    for (const char* id : {"x|5", "x|4"}) rig.add(id);
  });
  // An id without a separator is all key, so "x" replaces "x|4". The two runs before it used 2048
  // and 2049, hence 2050 below.
  EXPECT_EQ(rig.collect([&] { rig.add("x"); }), Counts(2, 1));
  EXPECT_EQ(rig.stored().live, (Documents{{"x", 2050}, {"xy", 2}, {"z", 5}}));

  rig.engine.controlBlock().keySeparator = 0;
  rig.reorganise();
  // A removal goes by the key too: "x|7" was never added, yet it removes "x".
  rig.collect([&] { rig.engine.removeDocument(KOVDocumentID("x|7")); });
  EXPECT_EQ(rig.stored().live, (Documents{{"xy", 2}, {"z", 5}}));
}

TEST(Collection, EveryGenerationIsStampedLaterThanThoseBeforeIt) {
  EngineRig rig;
  IndexStamp before{};
  for (std::uint32_t run = 0; run < 12; ++run) {
    // Every fourth run reorganises, so the stamps are also compared across a change of the primary
    // generation. Runs that follow each other closely must still get different stamps.
    run % 4 == 3 ? rig.reorganise() : rig.collect([&] { rig.add({run}); });
    const IndexStamp stamp = rig.stored().newestStamp;
    EXPECT_GT(stamp, before) << run;
    before = stamp;
  }
}

}  // namespace
}  // namespace orn::test
