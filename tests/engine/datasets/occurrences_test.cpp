// Occurrence lists.
#include "code/eheaders/occurrences.h"

#include <set>

#include "tests/engine/datasets/data_set_fixture.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using enum ListRead;
using enum ListWrite;
using List = std::vector<Occurrence>;

// Checks how occurrence lists are written, read back, copied raw and refused. Lists go to disk
// through dsapocci, which hands back a position, and come back through dsagocci once the data set
// has been reopened. The stored bytes hold no document numbers: the reader gets them from a bitmap
// with one bit per document, which the tests build here from the list they wrote. The calls share
// rc and position of the fixture, so a result has to be picked up before the next call replaces
// it.
SpanBitmap bitmapOf(const List& list) {
  SpanBitmap bitmap{};
  for (const Occurrence& occurrence : list) setDocument(bitmap, occurrence.document);
  return bitmap;
}

// That many occurrences of two bytes each.
List shortOnes(std::uint16_t document, int count) {
  List list;
  for (int index = 0; index < count; ++index) {
    // The keys count up like digits, so the list rises strictly: index 300 gives 2, 2 and 12,
    // since 300 = 2 * 128 + 2 * 16 + 12.
    list.push_back({document, std::uint16_t(index / 128), std::uint8_t(index / 16 % 8),
                    std::uint8_t(index % 16)});
  }
  return list;
}

class Occurrences : public DataSetTest {
 protected:
  Occurrences() { create("ACOX"); }

  std::string put(std::span<const Occurrence> list, ListWrite mode) {
    OwnedArea<OccurrenceInput> input(OccurrenceInput::sizeFor(list.size()));
    for (const Occurrence& occurrence : list) input.add(occurrence);
    return outcome(dsapocci(ctl, "ACOX", rc, OccurrenceForm::Unpacked, mode, input, position));
  }
  std::string putGroups(ByteView groups, ListWrite mode, DataSetName name = "ACOX") {
    OwnedArea<OccurrenceInput> input;
    input.addGroups(groups);
    return outcome(dsapocci(ctl, name, rc, OccurrenceForm::Groups, mode, input, position));
  }
  ListPosition write(std::span<const Occurrence> list) {
    ListPosition head = kNoList;
    while (!list.empty()) {
      const std::size_t count = std::min<std::size_t>(list.size(), 1 + below(300));
      // Pieces of random length have to give the same list as one call, even where a cut falls
      // inside a document or a group. The first piece opens the list and fixes its head, the
      // others append.
      EXPECT_EQ(put(list.first(count), head == kNoList ? NewList : SameList), "0");
      if (head == kNoList) head = position;
      list = list.subspan(count);
    }
    return head;
  }
  List read(DataSetName name, ListPosition list, ReadOptions options) {
    OwnedArea<OccurrenceOutput> output(OccurrenceOutput::sizeFor(1 + below(100)));
    List got;
    // Start runs once, then Continue for as long as the output filled up before the list ended. A
    // failure ends the loop as well, so a caller that wants to tell the two apart looks at rc.
    for (ListRead mode = Start; mode == Start || rc == kRcPartial; mode = Continue) {
      dsagocci(ctl, name, rc, list, mode, output, options);
      for (std::size_t index = 0; index < output.count(); ++index) got.push_back(output[index]);
    }
    return got;
  }
  List randomList() {
    // The set sorts and drops duplicates. The writer refuses falling keys and stores equal
    // occurrences once, so an unsorted or doubled list could not come back as it was written.
    std::set<std::array<std::uint32_t, 4>> sorted;
    const std::uint32_t documents = 1 + below(below(2) == 0 ? 8 : kDocumentsPerSpan);
    for (int count = 1 + below(below(8) == 0 ? 9000 : 30); count > 0; --count) {
      // Drawing the bit width first makes small keys as likely as large ones, so that short and
      // long packed forms both turn up.
      sorted.insert(
          {below(documents), below(1 << below(17)), below(1 << below(9)), below(1 << below(9))});
    }
    List list;
    for (const auto& [document, key1, key2, key3] : sorted) {
      list.push_back(
          {std::uint16_t(document), std::uint16_t(key1), std::uint8_t(key2), std::uint8_t(key3)});
    }
    return list;
  }

  ListPosition position = 0;
};

TEST(PackedOccurrences, TakeTheShortestFormAndCarryAFlag) {
  // The first byte tells the length. In the two-byte form 05 is the first key and 12 is 1 * 16 +
  // 2; in the three-byte form 2C is the low byte of 300 (0x12C). The flag comes out as 1 or as
  // 0x80 depending on the form, so it has to be tested for non-zero.
  const struct {
    Occurrence occurrence;
    const char* packed;
    const char* flagged;
    std::uint8_t flag;
  } cases[] = {{{0, 5, 1, 2}, "05 12", "05 92", 1},
               {{0, 300, 3, 9}, "89 19 2C", "89 99 2C", 0x80},
               {{0, 4096, 200, 100}, "D0 00 C8 64", "D0 00 C8 E4", 0x80},
               {{0, 8192, 1, 1}, "E0 20 00 01 01", "E1 20 00 01 01", 1}};
  // A copy, because the flag is filled in below and the table is const.
  for (auto c : cases) {
    std::array<std::uint8_t, kMaxPackedSize> bytes;
    ByteWriter out(bytes);
    packOccurrence(c.occurrence, out);
    EXPECT_EQ(copyOf(out.written()), hex(c.packed));

    const Bytes flagged = hex(c.flagged);
    ByteReader in(flagged);
    c.occurrence.flag = c.flag;
    EXPECT_EQ(unpackOccurrence(in), c.occurrence);
  }
}

TEST_F(Occurrences, AreStoredInGroupsAndListsEndWithAMarker) {
  // Record 2 starts at 16384 and has a header of 14 bytes. The two equal occurrences are stored
  // once, so the first list takes 4 bytes and the next one starts at 16402.
  EXPECT_EQ(write(List{{0, 5, 1, 2}, {0, 5, 1, 2}}), 16398);
  EXPECT_EQ(write(shortOnes(3, 40)), 16402);
  close();
  // A group starts with its length in bytes, and 0x40 is added where a new document begins: 42 is
  // two bytes, 7E is 62 bytes or 31 occurrences. F9 ends a list that another one follows in the
  // same record.
  EXPECT_FILE("orncoxp1.dat", 16384, "02000000 FA3F 0102030405060708 42 0512 F9 7E 0000 0001");
  // Occurrences 31 to 39 are 18 bytes (0x12). The 0x40 is absent because the document goes on.
  EXPECT_FILE("orncoxp1.dat", 16402 + 63, "12 001F 0020");
  EXPECT_FILE("orncoxp1.dat", 16402 + 63 + 19, "FB 00");
}

TEST_F(Occurrences, ANewListNeedsSixtyFiveFreeBytes) {
  // 258 full groups leave 116 bytes; the last group and the marker take 50 or 52 of them.
  for (const int last : {24, 25}) {
    write(shortOnes(0, 258 * 31 + last));
    // With 24 in the last group 66 bytes stay free and the new list fits. With 25 only 64 are
    // left, so it opens the next record and the marker before it becomes FB instead of F9.
    EXPECT_EQ(write(shortOnes(0, 1)), last == 24 ? 2 * 16384 - 66 : 2 * 16384 + 14);
    close();
    EXPECT_FILE("orncoxp1.dat", 2 * 16384 - 116 + 1 + 2 * last, last == 24 ? "F9" : "FB");
    create("ACOX");
  }
}

TEST_F(Occurrences, AnOpenGroupMovesToTheNextRecordWhole) {
  // 259 full groups leave 53 bytes. The last group would need 1 + 52 and fill them exactly, with
  // no room for the marker behind it, so it moves on as a whole and FA says that the list
  // continues.
  write(shortOnes(0, 259 * 31 + 26));
  close();
  EXPECT_FILE("orncoxp1.dat", 2 * 16384 - 53, "FA 0000");
  // 34 is 52 bytes. The first occurrence has index 8029 = 62 * 128 + 93, which packs to 3E 5D.
  EXPECT_FILE("orncoxp1.dat", 2 * 16384 + 14, "34 3E5D 3E5E");
  EXPECT_FILE("orncoxp1.dat", 2 * 16384 + 14 + 53, "FB");
}

TEST_F(Occurrences, AreReadAsFarAsTheyFitWithTheDocumentsOfTheBitmap) {
  const ListPosition list = write(shortOnes(0, 5));
  reopen("ACOX");
  // The list was written for document 0 and is read with a bitmap that names 37, so 37 (0x25) is
  // what the entries must show.
  const SpanBitmap bitmap = bitmapOf({{37}});
  OwnedArea<OccurrenceOutput> output(OccurrenceOutput::sizeFor(3));
  const auto get = [&](ListPosition at, ListRead mode) {
    return outcome(dsagocci(ctl, "PCOX", rc, at, mode, output, {{ReadTag::Bitmap, bitmap}}));
  };

  EXPECT_EQ(get(list, Start), "4");
  // A second Start begins again at the head instead of going on.
  EXPECT_EQ(get(list, Start), "4");
  EXPECT_EQ(copyOf(output.bytes().subspan(30, 18)),
            hex("0300 2500 00 00 0000 0000 2500 01 00 0000 0000"));
  EXPECT_EQ(get(list, Continue), "0");
  EXPECT_EQ(output.count(), 2);
  EXPECT_ABEND(get(list, Continue), "DS015");
  EXPECT_EQ(get(kNoList, Start), "0");
  EXPECT_EQ(output.count(), 0);
  // A position inside the control record is refused and leaves the data set usable. Reading past
  // the end of the file marks it as failed, and then even a good position gets DS00A.
  EXPECT_EQ(get(100, Start), "DS18B");
  EXPECT_EQ(get(list + 16384, Start), "DS18A");
  EXPECT_EQ(get(list, Start), "DS00A");
}

TEST_F(Occurrences, RandomListsComeBackFromAnyDocumentOn) {
  std::vector<std::pair<ListPosition, List>> lists;
  for (int count = 0; count < 150; ++count) {
    const List list = randomList();
    lists.emplace_back(write(list), list);
  }
  reopen("ACOX");
  for (int round = 0; round < 150; ++round) {
    const auto& [list, all] = lists[below(lists.size())];
    const SpanBitmap bitmap = bitmapOf(all);
    for (int again = 0; again < 4; ++again) {
      // Starts at a document of the list or just behind one, which may be missing from it. The
      // limit is needed because 2048 is out of range and would end abnormally.
      const std::uint32_t first = std::min(all[below(all.size())].document + below(2), 2047u);
      List wanted = all;
      std::erase_if(wanted, [&](const Occurrence& one) { return one.document < first; });
      ASSERT_TRUE(read("ACOX", list,
                       {{ReadTag::Bitmap, bitmap},
                        {ReadTag::First, first},
                        {ReadTag::Buffer, 1 + below(2)}}) == wanted);
      ASSERT_EQ(rc, kRcDone);
    }
  }
}

TEST_F(Occurrences, RawGroupsCopyAnyRunOfDocumentsIntoAnotherGeneration) {
  std::vector<std::pair<ListPosition, List>> lists;
  for (int count = 0; count < 200; ++count) {
    const List list = randomList();
    lists.emplace_back(write(list), list);
  }
  reopen("ACOX");
  create("BCOX");
  for (auto& [list, occurrences] : lists) {
    const SpanBitmap bitmap = bitmapOf(occurrences);
    const std::uint32_t documents = documentsBelow(bitmap, kDocumentsPerSpan);
    const std::uint32_t skip = below(documents);
    const std::uint32_t deliver = below(2) == 0 ? kDocumentsPerSpan : 1 + below(documents - skip);
    // The raw copy counts documents by rank, not by number: with documents 4, 9 and 20, skip 1 and
    // deliver 1 leave just 9.
    std::erase_if(occurrences, [&](const Occurrence& one) {
      const std::uint32_t rank = documentsBelow(bitmap, one.document);
      return rank < skip || rank >= skip + deliver;
    });

    // Groups are copied whole, so beyond the 32 bytes in front there must be room for the longest
    // one, 63 bytes.
    OwnedArea<OccurrenceOutput> output(32 + 64 + below(4000));
    // list is overwritten with the new position after the first piece, while Continue still has to
    // name the old one.
    const ListPosition source = list;
    for (int code = -1; code != kRcDone;) {
      const bool isFirst = code == -1;
      code = dsagocci(ctl, "ACOX", rc, source, isFirst ? Start : Continue, output,
                      {{ReadTag::RawGroups, 1},
                       {ReadTag::SkipDocuments, skip},
                       {ReadTag::DeliverDocuments, deliver}});
      ASSERT_NE(code, kRcFailed);
      ASSERT_EQ(putGroups(output.groups(), isFirst ? NewList : SameList, "BCOX"), "0");
      if (isFirst) list = position;
    }
  }
  reopen("BCOX");
  for (const auto& [list, occurrences] : lists) {
    const SpanBitmap bitmap = bitmapOf(occurrences);
    ASSERT_TRUE(read("BCOX", list, {{ReadTag::Bitmap, bitmap}}) == occurrences);
  }
}

TEST_F(Occurrences, AListWithTooFewDocumentsFails) {
  const ListPosition list = write(List{{1, 1}, {2, 1}});
  reopen("ACOX");
  const SpanBitmap bitmap = bitmapOf({{1}, {2}, {3}});
  // The bitmap promises three documents and the list holds two. That has to be noticed when
  // reading from the front and also when the first two are merely skipped.
  for (const std::uint32_t first : {0, 3}) {
    read("ACOX", list, {{ReadTag::Bitmap, bitmap}, {ReadTag::First, first}});
    EXPECT_EQ(outcome(rc), "DS18C");
  }
  EXPECT_ABEND(read("ACOX", list, {{ReadTag::First, 2048}}), "DS018");
  OwnedArea<OccurrenceOutput> tiny(34);
  EXPECT_ABEND(dsagocci(ctl, "ACOX", rc, list, Start, tiny, {{ReadTag::RawGroups, 1}}), "DS006");
}

TEST_F(Occurrences, TheWriterRefusesWhatWouldBreakAList) {
  EXPECT_ABEND(put(List{{0}}, SameList), "DS001");
  EXPECT_ABEND(put(List{}, NewList), "DS001");
  // The first input announces three bytes and brings two; the second carries an end marker, which
  // the writer sets itself.
  EXPECT_ABEND(putGroups(hex("43 0512"), NewList), "DS001");
  EXPECT_ABEND(putGroups(hex("42 0512 F9"), NewList), "DS001");
  EXPECT_EQ(put(List{{2048}}, NewList), "DS17A");
  EXPECT_EQ(put(List{{1, 5}, {1, 4}}, NewList), "DS17B");

  const FileFaults faults(os::FileOperation::Write, ".dat");
  // 8100 occurrences need 16462 bytes with their group lengths, more than a record holds, so a
  // write happens during the call and its error shows at once.
  EXPECT_EQ(put(shortOnes(2, 8100), SameList), "DS17C");
  EXPECT_EQ(put(List{{0}}, NewList), "DS00A");
}

}  // namespace
}  // namespace orn::test
