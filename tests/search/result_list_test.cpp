// Engine output, found documents and result lists, against the bytes of the reply.
#include "code/headers/search/result_list.h"

#include "code/headers/search/term_forms.h"
#include "tests/search/query_fixture.h"

namespace orn::test {
namespace {

// Checks how found documents travel from packed engine output to the bytes of a reply. A writer
// packs records into a block, a list reads them through a view that it moves forward, and write
// turns the list into reply items. Kind and maximum are set before reading, since the maximum
// limits how many records are taken. Later tests put several lists into one reply and step through
// their documents.
template <typename Writer>
Bytes bytesOf(Writer&& writer) {
  KOVNormalBuffer reply;
  writer.write(reply);
  return copyOf(reply.getSegment());
}

KOVFoundDocumentList listOf(DocumentListKind kind, std::uint32_t maximum) {
  KOVFoundDocumentList list;
  list.setKind(kind);
  list.setMaximum(maximum);
  return list;
}

TEST(EngineOutput, IsReadUpToTheMaximumAndNeverPastItsTotal) {
  // The first byte of a record counts itself, the byte after it and the id: 1 + 1 + 3 = 5 for
  // 'ABC'. With the four-byte value the two records take 9 and 8 bytes, 17 together, which is the
  // total 1100 with its low byte first.
  const std::string two = "05 00 'ABC' 07000000  04 00 'DE' 09000000";
  const struct {
    std::string output;
    std::uint32_t maximum;
    std::uint32_t documents;
    std::size_t bytesTaken;
  } cases[] =
      {
          {"0000" + two, 9, 0, 2},          {"1100" + two + two, 9, 2, 19},
          {"1100" + two, 1, 1, 11},         {"1100" + two, 0, 0, 2},
          {"1000" + two, 9, 1, 18},  // the second record ends one byte past the total
          {"FF00" + two, 9, 2, 19},  // the total is more than there is
          {"0600 01 00 07000000", 9, 0, 8},
      };
  for (const auto& c : cases) {
    const Bytes block = hex(c.output);
    ByteView output = block;
    KOVFoundDocumentList list = listOf(DocumentListKind::Boolean, c.maximum);
    list.readEngineOutput(output);
    EXPECT_EQ(list.documents().size(), c.documents) << c.output;
    // Reading moves the view, so the lost size is what was taken. A block whose maximum is reached
    // stops after the last record used, 2 + 9 = 11. A record that overruns the total is dropped,
    // but its bytes are skipped up to the total, 2 + 16 = 18.
    EXPECT_EQ(block.size() - output.size(), c.bytesTaken) << c.output;
  }
}

TEST(EngineOutput, IsPackedIntoBlocksOfBoundedSize) {
  EngineOutputWriter small(DocumentListKind::Boolean);
  ASSERT_TRUE(small.add("ABC", 7));
  EXPECT_EQ(copyOf(small.output()), hex("0900 05 00 'ABC' 07000000"));
  // The length byte holds at most 255 and counts two bytes besides the id, so 253 characters fit
  // and 254 do not.
  EXPECT_RAISES((void)small.add(std::string(254, 'x'), 0), 1049);

  EngineOutputWriter large(DocumentListKind::Ranked);
  // Serves both as the value of the next record and as the tally; the loop ends when add reports
  // that the block is full.
  std::uint32_t count = 0;
  while (large.add(std::string(253, 'x'), count)) ++count;
  EXPECT_EQ(count, 245U);
  // The maximum lies well above 245, so the end of the block must stop the reading here.
  KOVFoundDocumentList list = listOf(DocumentListKind::Ranked, 1000);
  ByteView output = large.output();
  list.readEngineOutput(output);
  EXPECT_EQ(list.documentCount(), count);
}

// Writes '<' and '>' where a region that stays in one segment begins and ends.
class RegionMarkingBuffer : public KOVBuffer {
 public:
  void denySwapping() override {
    // Regions can nest, and only the outermost one is marked, so an inner pair leaves no trace in
    // the bytes.
    if (depth_++ == 0) put("<");
  }
  void allowSwapping() override {
    if (--depth_ == 0) put(">");
  }
  Bytes content() { return copyOf(storage_->at(0, cursor_)); }

 private:
  int depth_ = 0;
};

TEST(FoundDocuments, AreWrittenByKindAndEachInOnePiece) {
  // Only the entries for 1 and 3 reach the ranked reply: 2 has a count of 0, and 4 stands behind
  // an empty entry.
  const tfinfo frequencies[] = {{1, 1, 3}, {2, 1, 0}, {3, 1, 5}, {}, {4, 1, 6}};
  const struct {
    DocumentListKind kind;
    const char* items;
  } cases[] = {
      {DocumentListKind::Boolean,
       "'<' 0008 006A C1 'ABC'  0009 0808 C1 00000107 '>'"
       "'<' 0007 006A C1 'DE'   0009 0808 C1 00000002 '>'"},
      {DocumentListKind::Ranked,
       "'<' 0008 006A C1 'ABC'  0009 0808 C1 00000107"
       "    0007 080A C1 0001   0009 080B C1 00000003"
       "    0007 080A C1 0003   0009 080B C1 00000005 '>'"
       "'<' 0007 006A C1 'DE'   0009 0808 C1 00000002 '>'"},
      {DocumentListKind::FreeText,
       "'<' 0008 006A C1 'ABC'  0006 0810 C1 07 '>'"
       "'<' 0007 006A C1 'DE'   0006 0810 C1 02 '>'"},
  };
  for (const auto& c : cases) {
    EngineOutputWriter writer(c.kind);
    // The value 0x107 needs more than one byte, which shows the widths: 00000107 in the Boolean
    // and ranked replies, but just 07 in the free text one.
    ASSERT_TRUE(writer.add("ABC", 0x107, frequencies) && writer.add("DE", 2));
    KOVFoundDocumentList list = listOf(c.kind, 2);
    ByteView output = writer.output();
    list.readEngineOutput(output);
    RegionMarkingBuffer reply;
    list.write(reply);
    // The length at the head of an item counts itself, so 0008 is 2 + 2 + 1 bytes of head and
    // three for 'ABC'. The group marks lie outside the regions, so a reply may be split between
    // documents but not within one.
    EXPECT_EQ(reply.content(), hex(std::string("0005 0807 E2") + c.items + "0005 0807 C5"));
  }
}

// Takes the environment from the query fixture, which a KOVSRL needs, and fills lists without
// running a search.
class ResultLists : public QueryFixture {
 protected:
  // One document for each letter, of value 1.
  std::unique_ptr<KOVSRL> listOfLetters(const char* index, std::string_view letters) {
    auto list = std::make_unique<KOVSRL>(environment_);
    list->setIndex(KOVIndexID(index));
    list->get_pIntSRL()->hitCount = letters.size();
    EngineOutputWriter writer(DocumentListKind::Boolean);
    // The view covers one character inside the string and has no terminator, so its length must be
    // given.
    for (const char& letter : letters) EXPECT_TRUE(writer.add({&letter, 1}, 1));
    ByteView output = writer.output();
    list->get_pDocumentList()->setMaximum(letters.size());
    // Differs from the number of letters on purpose of telling the two counts apart in the reply:
    // 40 shows up as 00000028 in item 0806, the letters in item 0803.
    list->get_pDocumentList()->setReportedCount(40);
    list->get_pDocumentList()->readEngineOutput(output);
    return list;
  }
};

TEST_F(ResultLists, OfTwoIndexesShareOneReply) {
  KOVListOfSRLs lists;
  auto first = listOfLetters("A", "x");
  // Only this list gets a frequency list, so only its part of the reply has the group 080C. The
  // closing total adds up both lists, 1 + 2 = 3.
  first->get_pDocFreqList()->add(1, 40);
  lists.addSRL(std::move(first));
  lists.addSRL(listOfLetters("B", "yz"));
  EXPECT_EQ(bytesOf(lists),
            hex("0005 0032 E2"
                "  0005 0805 E2  0006 003C C1 'A'  0007 080F C1 0000"
                "    0009 0806 C1 00000028  0009 0803 C1 00000001"
                "    0005 0807 E2  0006 006A C1 'x'  0009 0808 C1 00000001  0005 0807 C5"
                "    0009 0803 C1 00000001"
                "    0005 080C E2  0007 080A C1 0001  0009 080B C1 00000028  0005 080C C5"
                "  0005 0805 C5"
                "  0005 0805 E2  0006 003C C1 'B'  0007 080F C1 0000"
                "    0009 0806 C1 00000028  0009 0803 C1 00000002"
                "    0005 0807 E2  0006 006A C1 'y'  0009 0808 C1 00000001"
                "                  0006 006A C1 'z'  0009 0808 C1 00000001  0005 0807 C5"
                "    0009 0803 C1 00000002"
                "  0005 0805 C5"
                "0005 0032 C5"
                "0005 080D E2  0009 0804 C1 00000003  0005 080D C5"));
}

TEST_F(ResultLists, HandOutTheirDocumentsFromTheFirstOn) {
  KOVListOfSRLs lists;
  EXPECT_RAISES(lists.getNextDocument(), 460);
  lists.addSRL(listOfLetters("A", "xy"));
  lists.addSRL(listOfLetters("B", ""));
  lists.addSRL(listOfLetters("C", "z"));
  EXPECT_EQ(lists.getNextDocument()->id(), "x");
  EXPECT_EQ(lists.getNextDocument()->id(), "y");
  // Null marks the step from one list to the next. It comes once here, although the empty list B
  // lies between y and z, and after the last list error 460 takes its place.
  EXPECT_EQ(lists.getNextDocument(), nullptr);
  EXPECT_EQ(lists.getNextDocument()->id(), "z");
  EXPECT_RAISES(lists.getNextDocument(), 460);
}

TEST_F(ResultLists, BoundToASessionHaveNoCountUntilWritten) {
  auto owner = std::make_unique<KOVSessionBoundSRL>(environment_);
  // The reference stays valid after the move below, because only the ownership of the object
  // changes hands.
  KOVSRL& list = *owner;
  KOVListOfSRLs lists;
  lists.addSRL(std::move(owner));
  EXPECT_RAISES(lists.getDocumentCount(), 417);
  // Called for its effect alone: writing the list is what makes its count available.
  bytesOf(list);
  EXPECT_EQ(lists.getDocumentCount(), 0U);
}

TEST(TermForms, AreWrittenOneItemEach) {
  KOVNormalBuffer reply;
  KOVQueryProbeFormsList forms;
  KOVExpandedTerms terms;
  // With nothing added, neither list may leave even an empty item in the reply.
  forms.write(reply, 2, kPreciseIndex);
  terms.write(reply, 7, 850, kLinguisticIndex);
  EXPECT_TRUE(reply.getSegment().empty());

  // The text length of 3 cuts "abcdef" down to 'abc', and the form keeps its given number 3, while
  // expanded terms are numbered from 1 in the order of adding.
  forms.add(KOVQueryProbeForm({.formNumber = 3, .textLength = 3}, "abcdef"));
  terms.add(KOVString("x"));
  // Makes the item longer than one byte can count: 16 bytes come before the text, and 16 + 257 =
  // 273 is 0111.
  terms.add(KOVString(std::string(257, 'y')));
  forms.write(reply, 2, kPreciseIndex);
  terms.write(reply, 7, 850, kLinguisticIndex);
  EXPECT_EQ(copyOf(reply.getSegment()), hex("0013 080E C1 'F' 0003 0002 0064 00 03 01 14 'abc'"
                                            "0011 080E C1 'F' 0001 0007 0352 00 01 00 11 'x'"
                                            "0111 080E C1 'F' 0002 0007 0352 00 01 00 11 '" +
                                            std::string(257, 'y') + "'"));
}

}  // namespace
}  // namespace orn::test
