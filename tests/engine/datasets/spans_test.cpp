// Document lists.
#include "code/eheaders/spans.h"

#include "tests/engine/datasets/data_set_fixture.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using enum ListRead;
using enum ListWrite;

// Checks document lists, which are sequences of spans with a number, an optional value and a
// bitmap of 2048 documents. The fixture writes them span by span with dsapspan into ADOX and reads
// them with dsagspan, continuing a read until it reports the end. Span is the plain copy that both
// sides are compared through, bitmap included. Within a list the numbers must rise and either
// every span has a value or none has, which the random lists respect and the refusal tests
// violate.
struct Span {
  std::uint32_t number;
  std::uint32_t value = kNoSpanValue;
  SpanBitmap bitmap{};

  bool operator==(const Span&) const = default;
};
using List = std::vector<Span>;

Span withBytes(std::uint32_t number, std::size_t nonZeroBytes) {
  Span span{number};
  // Bytes rather than documents are counted, because the stored form depends on the number of
  // non-zero bytes.
  std::fill_n(span.bitmap.begin(), nonZeroBytes, 0x55);
  return span;
}

class Spans : public DataSetTest {
 protected:
  Spans() { create("ADOX"); }

  std::string put(const Span& span, ListWrite mode) {
    OwnedArea<SpanBuffer> buffer;
    std::ranges::copy(span.bitmap, buffer.add(span.number, span.value).bitmap().begin());
    return outcome(dsapspan(ctl, "ADOX", rc, mode, buffer, position));
  }
  ListPosition write(const List& list) {
    EXPECT_EQ(put(list[0], NewList), "0");
    const ListPosition head = position;
    // Each span goes in with its own call, so position has to be saved before the loop.
    for (const Span& span : std::span(list).subspan(1)) EXPECT_EQ(put(span, SameList), "0");
    return head;
  }
  std::string get(ListPosition list, ListRead mode = Start, ReadOptions options = {}) {
    return outcome(dsagspan(ctl, "PDOX", rc, list, mode, one, options));
  }
  static void collect(const SpanBuffer& buffer, List& list) {
    for (std::size_t index = 0; index < buffer.count(); ++index) {
      list.push_back({buffer[index].number(), buffer[index].value()});
      std::ranges::copy(buffer[index].bitmap(), list.back().bitmap.begin());
    }
  }
  List randomList() {
    List list(1 + below(below(4) == 0 ? 40 : 4));
    // Decided once for the whole list, as the writer does not accept a mixture.
    const bool hasValues = below(2) == 0;
    std::uint32_t number = below(3);
    for (Span& span : list) {
      span = {number, hasValues ? below(1'000'000) : kNoSpanValue};
      // May draw no bits at all: a span with an empty bitmap is valid and has to come back.
      for (int bits = below(below(2) == 0 ? 5 : 400); bits > 0; --bits) {
        setDocument(span.bitmap, below(kDocumentsPerSpan));
      }
      // The step is at least 1, which keeps the numbers rising; the large steps bring in numbers
      // that need more than one byte.
      number += 1 + below(below(4) == 0 ? 20'000 : 3);
    }
    return list;
  }

  ListPosition position = 0;
  OwnedArea<SpanBuffer> one;
};

TEST_F(Spans, AreStoredInTheirShortestForm) {
  Span five{5};
  five.bitmap[3] = 0x10;
  // Record 2 starts at 2048 and its header takes 14 bytes.
  EXPECT_EQ(write({five}), 2062);
  write({{200, 7}, {kMaxSpanNumber, 8}});
  const ListPosition sparse = write({withBytes(1, 127)});
  const ListPosition whole = write({withBytes(1, 128)});
  close();

  // E2 opens a list without values, E3 one with values. Then come the number, the value if there
  // is one, and the count of non-zero bytes with an index and a byte for each: 03 10 is byte 3
  // with 0x10. 200 no longer fits into one byte and becomes 80 C8.
  EXPECT_FILE("orndoxp1.dat", 2048,
              "02000000 FA07 0102030405060708 E2 05 01 0310"
              "E3 80C8 07000000 00 DFFFFF 08000000 00 E2 01 7F 0055 0155");
  // 127 pairs take 254 bytes. One more pair would take 256, as much as the bitmap itself, so from
  // there 80 announces the plain bitmap.
  EXPECT_EQ(whole - sparse, 3 + 254);
  EXPECT_FILE("orndoxp1.dat", whole, "E2 01 80 5555");
  EXPECT_FILE("orndoxp1.dat", whole + 3 + 255, "00 EC 00");
}

TEST_F(Spans, AnEntryThatDoesNotFitOpensTheNextRecord) {
  List list;
  for (std::uint32_t number = 0; number < 14; ++number) list.push_back(withBytes(number, 256));
  write(list);
  // A full entry takes 258 bytes, so seven fit into a record. The second record has 228 bytes
  // left, too few for a list head and another entry.
  EXPECT_EQ(write({withBytes(0, 256)}), 3 * 2048 + 14);
  reopen("ADOX", DataSetMode::Write);
  // Writing after a reopen starts a new record, although the last one still has room.
  EXPECT_EQ(write({{0}}), 4 * 2048 + 14);
  close();

  // E8 says that the list goes on in the next record, where entries follow without a new head. EC
  // stands behind the last list of a record.
  EXPECT_FILE("orndoxp1.dat", 2048 + 15 + 7 * 258, "E8");
  EXPECT_FILE("orndoxp1.dat", 2 * 2048 + 14, "07 80");
  EXPECT_FILE("orndoxp1.dat", 2 * 2048 + 14 + 7 * 258, "EC");
  EXPECT_FILE("orndoxp1.dat", 4 * 2048, "05000000");
}

TEST_F(Spans, AreReadAsFarAsTheyFitAndThenContinued) {
  const ListPosition list = write({{5}, {7}, {9}});
  reopen("ADOX");
  EXPECT_EQ(get(list), "4");
  EXPECT_EQ(get(list, Continue), "4");
  EXPECT_EQ(one[0].number(), 7);
  // Continue must name the list that is being read. The refused call does not disturb the read,
  // which goes on in the next line.
  EXPECT_ABEND(get(list + 1, Continue), "DS015");
  EXPECT_EQ(get(list, Continue), "0");
  // The read ended with the last span, so there is nothing left to continue.
  EXPECT_ABEND(get(list, Continue), "DS015");
  EXPECT_EQ(get(list, Start, {{ReadTag::First, 8}}), "0");
  EXPECT_EQ(one[0].number(), 9);
  EXPECT_EQ(get(kNoList), "0");
  EXPECT_TRUE(one.empty());
}

TEST_F(Spans, RandomListsComeBackThroughInterleavedReads) {
  std::vector<std::pair<ListPosition, List>> lists;
  for (int count = 0; count < 400; ++count) {
    const List list = randomList();
    lists.emplace_back(write(list), list);
  }
  reopen("ADOX");

  // The first six have a read buffer each; the others share one and keep their own bookmarks.
  struct Read {
    ListPosition position;
    List wanted;
    List got;
    std::uint32_t first;
    ListRead mode = Start;
    SpanBookmark bookmark;
  };
  std::vector<std::optional<Read>> reads(9);
  for (int step = 0; step < 6000; ++step) {
    const std::uint32_t which = below(reads.size());
    std::optional<Read>& read = reads[which];
    if (!read) {
      const auto& [list, spans] = lists[below(lists.size())];
      // Half of the reads start at 0, the others at a span of the list or just behind it, possibly
      // behind the last one.
      read = {list, spans, {}, below(2) * (spans[below(spans.size())].number + below(2))};
      std::erase_if(read->wanted, [&](const Span& span) { return span.number < read->first; });
    }
    OwnedArea<SpanBuffer> buffer(SpanBuffer::sizeFor(1 + below(5)));
    // Reads 6, 7 and 8 name buffers 1, 2 and 3, which reads 0, 1 and 2 use as well. Their
    // bookmarks keep the place when another read has changed the buffer.
    const ReadOptions options = {{ReadTag::First, read->first}, {ReadTag::Buffer, which % 6 + 1}};
    if (which < 6) {
      dsagspan(ctl, "ADOX", rc, read->position, read->mode, buffer, options);
    } else {
      dsagspan(ctl, "ADOX", rc, read->position, read->mode, buffer, read->bookmark, options);
    }
    collect(buffer, read->got);
    read->mode = Continue;
    // The end has to be reported together with the last span, not by an empty call after it.
    ASSERT_EQ(rc, read->got.size() < read->wanted.size() ? kRcPartial : kRcDone);
    if (rc != kRcDone) continue;
    ASSERT_TRUE(read->got == read->wanted);
    read.reset();
  }
}

TEST_F(Spans, TheWriterRefusesWhatWouldBreakAList) {
  EXPECT_ABEND(put({1}, SameList), "DS017");
  EXPECT_ABEND(put({kMaxSpanNumber + 1}, NewList), "DS016");
  write({{5}});
  EXPECT_ABEND(put({6, 1}, SameList), "DS017");
  EXPECT_EQ(put({5}, SameList), "DS16A");
  // A data set that is being written cannot be read.
  EXPECT_ABEND(get(2062), "DS002");

  const FileFaults faults(os::FileOperation::Write, ".dat");
  // rc may still hold the failure from above when the loop starts, so number 6 is let through
  // regardless. The loop then runs until a record is full and its write fails.
  for (std::uint32_t number = 6; rc != kRcFailed || number == 6; ++number) {
    put(withBytes(number, 256), SameList);
  }
  EXPECT_EQ(trace.lastError, "DS16B");
  EXPECT_EQ(put({0}, NewList), "DS00A");
}

TEST_F(Spans, TheReaderRefusesWrongPlacesAndBuffers) {
  const ListPosition list = write({{5}});
  reopen("ADOX");
  EXPECT_EQ(get(100), "DS15B");
  EXPECT_EQ(get(list + 1), "DS15C");
  EXPECT_EQ(get(list, Start, {{ReadTag::Section, 1}}), "DS00E");
  EXPECT_EQ(get(list, Start, {{ReadTag::Buffer, 7}}), "DS00F");
  EXPECT_ABEND(get(list, Start, {{ReadTag::First, kMaxSpanNumber + 1}}), "DS016");
  OwnedArea<SpanBuffer> tooSmall(295);
  EXPECT_ABEND(dsagspan(ctl, "ADOX", rc, list, Start, tooSmall), "DS006");

  access().state = AccessState::Administration;
  ctl.sectionCount = 2;
  reopen("ADOX");
  // With two sections only four read buffers are left of the six.
  EXPECT_EQ(get(list, Start, {{ReadTag::Buffer, 4}}), "0");
  EXPECT_EQ(get(list, Start, {{ReadTag::Buffer, 5}}), "DS00F");
  EXPECT_EQ(get(list, Start, {{ReadTag::Section, 1}}), "DS00G");
  // Lies behind the end of the file. Unlike the wrong calls before, this fails the data set, as
  // the next line shows.
  EXPECT_EQ(get(list + 2048), "DS15A");
  EXPECT_EQ(get(list), "DS00A");
}

TEST_F(Spans, RecordsOfAnotherGenerationAreRefused) {
  const ListPosition list = write({{5}});
  reopen("ADOX");
  // The record ends its stamp with 8. An access with 9 finds it too old and one with 7 too new,
  // and each has its own message.
  access().primaryStamp[7] = 9;
  EXPECT_EQ(get(list), "DS00B");
  access().primaryStamp[7] = 7;
  EXPECT_EQ(get(list), "DS00C");

  // Puts records with the primary stamp under the name of an update generation.
  writeFile(directory / "orndoxu1.dat", readFile(directory / "orndoxp1.dat"));
  open("1DOX");
  access().updateStamp = {};
  EXPECT_EQ(outcome(dsagspan(ctl, "1DOX", rc, list, Start, one)), "DS00D");
  access().checksStamps = false;
  EXPECT_EQ(get(list), "0");
}

TEST(SpanBitmaps, AreCountedAndSearchedHighestBitFirst) {
  SpanBitmap bitmap{};
  for (const std::uint32_t document : {0, 63, 64, 2047}) setDocument(bitmap, document);
  // Document 0 is the highest bit of the first byte.
  EXPECT_EQ(bitmap[0], 0x80);
  EXPECT_EQ(nextDocument(bitmap, 1), 63);
  EXPECT_EQ(nextDocument(bitmap, 65), 2047);
  // 2048 is the answer when no document is left.
  EXPECT_EQ(nextDocument(bitmap, 2048), 2048);
  // The limit itself is not counted: below 63 there is just document 0.
  EXPECT_EQ(documentsBelow(bitmap, 63), 1);
  EXPECT_EQ(documentsBelow(bitmap, 65), 3);

  bitmap.fill(0xFF);
  std::uint32_t counter = 2;
  g_count_bits(bitmap, counter);
  // The count is added to what the counter held: 2 + 2048.
  EXPECT_EQ(counter, 2050);
  EXPECT_EQ(Rcount_bits_tab[0xB1], 4);
}

}  // namespace
}  // namespace orn::test
