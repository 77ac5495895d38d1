// The numbering after a reorganisation, as the id maps and the index modules see it.
#include <gmock/gmock.h>

#include "tests/indexing/engine_rig.h"

namespace orn::test {
namespace {

// Documents are named after their old numbers.
struct Scenario {
  const char* name;
  // The first collection takes the numbers 1 to this one. The update then starts in the next span,
  // so with 10 here its first number is 2048.
  std::uint32_t highestPrimary;
  std::uint32_t highestUpdate;  // 0: the update only deletes
  Numbers deleted;
  std::map<std::uint32_t, std::uint32_t> moves;  // samples
  std::uint32_t highest;
  // Covers everything up to the end of the span that holds the highest number. It includes 0,
  // which no document gets.
  Numbers vacant;
};

// Builds an index in three collections (first documents, update, deletions), reorganises it and
// compares the stored result with the snapshot taken before. The rig is shared between scenarios,
// so clearing its generations is what makes each one start without an index.
void check(EngineRig& rig, const Scenario& scenario) {
  SCOPED_TRACE(scenario.name);
  rig.generations = {};
  rig.collect([&] { rig.add(numbersFrom(1, scenario.highestPrimary)); });
  rig.collect([&] {
    // When highestUpdate is 0 the range ends before it begins, numbersFrom returns an empty set
    // and this collection adds nothing.
    rig.add(numbersFrom(lastOfSpan(scenario.highestPrimary) + 1, scenario.highestUpdate));
  });
  rig.collect([&] { rig.remove(scenario.deleted); });
  const StoredIndex before = rig.stored();

  Documents toldToModule;
  // The new numbers have to be picked up inside the exit, because renumbering() raises an error
  // once the reorganisation is over. The old id map still lists deleted documents; those come back
  // as kDropped and are left out.
  rig.engine.onExit = [&](std::string_view exit, Pavseqrb&) {
    if (exit != "reorg3") return;
    for (const auto& [id, number] : before.dex) {
      const std::uint32_t newNumber = rig.engine.renumbering().newNumber(number);
      if (newNumber != Renumbering::kDropped) toldToModule[id] = newNumber;
    }
  };
  EXPECT_EQ(rig.reorganise(), EngineRig::Counts(before.live.size(), 0));
  // The handler refers to locals of this function and the rig outlives them, so it must be gone
  // before the rig is used by a later scenario.
  rig.engine.onExit = {};

  const StoredIndex after = rig.stored();
  EXPECT_EQ(after.live.size(), before.live.size());
  // Before the reorganisation the id map may also hold deleted documents. Afterwards it has to
  // match the live ones exactly.
  EXPECT_EQ(after.dex, after.live);
  EXPECT_EQ(toldToModule, after.live);
  for (const auto& [from, to] : scenario.moves) EXPECT_EQ(toldToModule[idOf(from)], to) << from;
  // The highest number need not be in use: in the second word index scenario it stays 2060 while
  // 2060 itself is vacant.
  EXPECT_EQ(after.highest, scenario.highest);
  EXPECT_EQ(after.vacant, scenario.vacant);

  // The next update counts from the new list of free numbers.
  EXPECT_EQ(rig.collect([&] { rig.add("next"); }), EngineRig::Counts(after.live.size(), 1));
}

// Documents of the update range first fill the free numbers of the primary range in ascending
// order: with 2 and 7 free, 2048 becomes 2 and 2050 becomes 7. What is left keeps its place within
// its span, but an emptied span of the update range is closed up, so 6144 becomes 4096 when 4096
// to 6143 are gone. Documents of the primary range stay where they are, even next to an empty
// span.
TEST(Reorganisation, AWordIndexFillsItsGapsAndClosesUpEmptySpans) {
  const Scenario scenarios[] = {
      {"gaps first, then the vacant end, and never number 0",
       10,
       2050,
       {2, 7, 2049},
       {{1, 1}, {2048, 2}, {2050, 7}},
       10,
       Numbers{0} + numbersFrom(11, 2047)},
      {"what is left over keeps its place in its span",
       2045,
       2060,
       {5, 2049, 2060},
       {{2048, 5}, {2050, 2046}, {2051, 2047}, {2052, 2052}},
       2060,
       Numbers{0} + numbersFrom(2048, 2051) + numbersFrom(2060, 4095)},
      {"a span emptied to its last number",
       4095,
       6150,
       numbersFrom(1, 2048),
       {{4096, 1}, {6143, 2048}, {6144, 4096}},
       4102,
       Numbers{0} + numbersFrom(4103, 6143)},
      {"a span emptied by moving and deleting",
       2046,
       4100,
       numbersFrom(2049, 4095),
       {{2048, 2047}, {4096, 2048}},
       2052,
       Numbers{0} + numbersFrom(2053, 4095)},
      {"a deleted span between live ones",
       2047,
       6144,
       numbersFrom(4096, 6143),
       {{4095, 4095}, {6144, 4096}},
       4096,
       Numbers{0} + numbersFrom(4097, 6143)},
      {"a deleted last span", 2047, 4100, numbersFrom(4096, 4100), {{4095, 4095}}, 4095, {0}},
      {"free spans around a full one",
       8000,
       0,
       numbersFrom(1, 2047) + numbersFrom(4096, 6143),
       {{2048, 2048}, {8000, 8000}},
       8000,
       numbersFrom(0, 2047) + numbersFrom(4096, 6143) + numbersFrom(8001, 8191)},
      {"free spans at the end are cut off", 8000, 0, numbersFrom(4096, 8000), {}, 4095, {0}},
      {"nothing is left", 3000, 4100, numbersFrom(1, 4100), {}, 0, numbersFrom(0, 2047)},
  };
  EngineRig rig(kLinguisticIndex);
  for (const Scenario& scenario : scenarios) check(rig, scenario);
  EXPECT_THAT(rig.workFiles(), testing::IsEmpty());
}

// Nothing moves here, so every sample maps a number to itself and a deleted number just becomes
// vacant. Empty spans are kept between live documents and cut off at the end: with 5 as the last
// live number, the vacant list stops at 2047.
TEST(Reorganisation, AnNgramIndexKeepsItsNumbers) {
  const Scenario scenarios[] = {
      {"gaps stay",
       10,
       2050,
       {2, 2050},
       {{10, 10}, {2049, 2049}},
       2049,
       Numbers{0, 2} + numbersFrom(11, 2047) + numbersFrom(2050, 4095)},
      {"nothing is deleted", 2047, 4095, {}, {{4095, 4095}}, 4095, {0}},
      {"free spans across both ranges",
       3000,
       6144,
       numbersFrom(2048, 6143),
       {{6144, 6144}},
       6144,
       Numbers{0} + numbersFrom(2048, 6143) + numbersFrom(6145, 8191)},
      {"free spans at the end are cut off",
       3000,
       6144,
       numbersFrom(6, 6144),
       {{5, 5}},
       5,
       Numbers{0} + numbersFrom(6, 2047)},
  };
  EngineRig rig(kNgramIndex);
  for (const Scenario& scenario : scenarios) check(rig, scenario);
}

// The later steps number the documents again from the free numbers that the first step recorded.
// Records that do not give the first step's numbering would lose or misplace documents.
TEST(Reorganisation, RefusesRecordsThatDoNotGiveTheNumberingDecided) {
  EngineRig rig(kLinguisticIndex);
  rig.collect([&] { rig.add(numbersFrom(1, 10)); });
  rig.collect([&] { rig.add(numbersFrom(2048, 2050)); });
  rig.collect([&] { rig.remove({2, 7}); });
  const Documents before = rig.stored().live;

  // 2048 to 2050 move to 2, 7 and 11. A record that has lost 2050 moves two of them only.
  rig.engine.onReorgControl = [](Pavrcpo& control) {
    ASSERT_EQ(control.counts.lastMovedDocument, 2050U);
    // Bits set in this record are free numbers of span 1, which starts at 2048. With 2050 and
    // everything after it set, 2048 and 2049 remain as the documents to move, which contradicts
    // the 2050 noted as last moved.
    Span lost{1};
    setDocument(lost.bitmap, 2050);
    for (std::uint32_t document = 2051; document < 4096; ++document) {
      setDocument(lost.bitmap, document);
    }
    // If the forged record were not stored, the reorganisation would go through and the test would
    // prove nothing.
    ASSERT_FALSE(control.session.put(control.scb, kFreeUpdateItem, lost).failed());
  };
  // The reason also stands for records that cannot be read, so the text says which it is.
  const auto insertsOfFailure = [&] {
    // Hands back the inserts, since the return code is the same for both kinds of failure. If
    // nothing is thrown, the failure is recorded and the empty list makes the caller's matcher
    // fail too.
    try {
      rig.reorganise();
    } catch (const KOVException& error) {
      EXPECT_EQ(error.getServerRC(), errorFor("RI609"));
      return error.inserts();
    }
    ADD_FAILURE() << "the reorganisation went through";
    return std::vector<std::string>();
  };
  EXPECT_THAT(insertsOfFailure(), testing::ElementsAre("RI609", testing::HasSubstr("disagree")));
  EXPECT_EQ(rig.stored().live, before);
  rig.engine.onReorgControl = [](Pavrcpo& control) {
    // With the data set closed the records cannot be read at all, so the reason comes alone,
    // without the text about disagreement.
    ASSERT_TRUE(sdmclose(control.scb, "KOVSDY01").ok());  // where the update range's records are
  };
  EXPECT_THAT(insertsOfFailure(), testing::ElementsAre("RI609"));
  EXPECT_EQ(rig.stored().live, before);

  // Without the interference the same index reorganises normally, so the two refusals left nothing
  // behind that blocks it. The free numbers are 2, 7 and 11, and 2050 as the third document gets
  // 11.
  rig.engine.onReorgControl = {};
  EXPECT_EQ(rig.reorganise(), EngineRig::Counts(before.size(), 0));
  EXPECT_EQ(rig.stored().live.at(idOf(2050)), 11U);
}

// One collection gives a primary generation and no update. The cancelled a has used up number 1,
// so b has 2 and keeps it, along with its word count.
TEST(Reorganisation, NeedsNoUpdateGenerationAndPassesItsExitsInOrder) {
  EngineRig rig;
  rig.collect([&] {
    rig.cancel("a");
    rig.add("b", 42);
  });
  rig.reorganise();
  EXPECT_THAT(rig.engine.exits,
              testing::ElementsAre("reorg1", "check", "reorg2", "reorg3", "reorgEnd"));
  EXPECT_EQ(rig.stored().live, (Documents{{"b", 2}}));
  EXPECT_EQ(rig.stored().wordCounts.at(2), 42U);
  EXPECT_RAISES(rig.engine.renumbering(), Error::Internal);
}

}  // namespace
}  // namespace orn::test
