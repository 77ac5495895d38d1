// The numbering of a document's words, and the text of a word entry.
#include "code/headers/indexing/word_entries.h"

#include "tests/support/basics.h"

namespace orn::test {
namespace {

// The three values that a word entry takes from the group, outer and inner values of an item.
struct Place {
  int counter;
  int level;
  int inner;
  bool operator==(const Place&) const = default;
};

// Passes one word through the given work object. The result depends on the words before it, so the
// order of calls on one object matters.
Place place(KOVDuaWork& work, std::uint16_t group, std::uint16_t outer, std::uint16_t inner) {
  KOVWordEntry entry;
  const NLA_Item item{{}, group, outer, inner};
  work.fillInData(entry, &item, kSystemCcsid);
  return {entry.counter(), entry.level(), entry.inner()};
}

// Brings the counter up one by one, as every new group moves it by 1.
KOVDuaWork withCounter(std::uint32_t counter) {
  KOVDuaWork work;
  for (std::uint32_t group = 1; group <= counter; ++group) place(work, group, 1, 1);
  return work;
}

TEST(WordEntries, GroupsMoveTheCounterAndLargeValuesCarry) {
  const struct {
    std::uint16_t group, outer, inner;
    Place expected;
  } words[] = {
      {1, 5, 1, {1, 1, 1}},       // a new group starts at level 1
      {1, 3, 2, {1, 3, 2}},       // the level rises,
      {1, 2, 3, {1, 3, 3}},       // and never falls
      {2, 1, 1, {2, 1, 1}},       //
      {2, 1, 0x0102, {2, 2, 2}},  // the inner value carries into the level
      {2, 0x0307, 4, {5, 7, 4}},  // and the outer one into the counter,
      {2, 0x0309, 5, {5, 9, 5}},  // once
      {2, 0x0401, 6, {6, 1, 6}},
  };
  // One object for all the rows, since each builds on the last. The high byte of the outer value
  // counts by its increase: 0x0307 adds 3 to the counter, 0x0309 adds nothing more and 0x0401 adds
  // 1, which also lets the level start again at 1.
  KOVDuaWork work;
  for (const auto& word : words) {
    EXPECT_EQ(place(work, word.group, word.outer, word.inner), word.expected) << word.inner;
  }
}

TEST(WordEntries, TheCounterStopsAtItsLimitOnEitherPath) {
  KOVDuaWork work = withCounter(0xFFFE);
  // A carry is refused where it would reach 0xFFFF, while a new group may still take that last
  // value. The refused call leaves the counter as it was.
  EXPECT_RAISES(place(work, 0xFFFE, 0x0100, 1), 823);
  EXPECT_EQ(place(work, 0xFFFF, 1, 1).counter, 0xFFFF);
  EXPECT_EQ(place(work, 0xFFFF, 2, 1).counter, 0xFFFF);
  EXPECT_RAISES(place(work, 0, 1, 1), 823);
}

// Text whose characters fit into one byte each is stored that way with form 1, otherwise with two
// bytes each and form 0. Longer text is cut to 127 characters.
TEST(WordEntries, TheTextIsUnicodeAndCompactWhereItCanBe) {
  const std::string tooLong(200, 'a');
  const struct {
    std::string_view text;
    Ccsid ccsid;
    int form;
    Bytes stored;
  } cases[] = {
      {"ab", kSystemCcsid, 1, hex("'ab'")},
      {"\xC3\xA9t", kSystemCcsid, 1, hex("E9 't'")},
      {"\x82t", 850, 1, hex("E9 't'")},
      {"\x81\x82", kEbcdicCcsid, 1, hex("'ab'")},
      {"a\xCE\xA9", kSystemCcsid, 0, hex("0061 03A9")},
      {tooLong, kSystemCcsid, 1, Bytes(127, 'a')},
      {tooLong, 850, 1, Bytes(127, 'a')},
  };
  for (const auto& c : cases) {
    KOVWordEntry entry;
    const NLA_Item item{c.text, 1, 1, 1};
    KOVDuaWork().fillInData(entry, &item, c.ccsid);
    EXPECT_EQ(entry.form(), c.form) << c.text;
    EXPECT_EQ(copyOf(entry.text()), c.stored) << c.text;
  }
}

TEST(WordEntries, LeaveTheModulesBytesAlone) {
  KOVWordEntry entry;
  // A fill value makes untouched bytes visible: those that still read EE afterwards were not
  // written by fillInData.
  std::ranges::fill(entry.bytes(), 0xEE);
  const NLA_Item item{"ab", 1, 1, 9};
  KOVDuaWork().fillInData(entry, &item, kSystemCcsid);
  EXPECT_EQ(copyOf(entry.bytes().first(17)), hex("02 EEEEEEEEEEEE 0100 01 09 EEEEEE 01 'ab'"));
}

}  // namespace
}  // namespace orn::test
