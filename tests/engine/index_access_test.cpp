// A full access to an index of two generations, its bitmaps, and "GLAD".
#include <map>
#include <random>
#include <set>

#include "code/eheaders/access_bitmaps.h"
#include "code/eheaders/control_record.h"
#include "code/eheaders/id_maps.h"
#include "code/eheaders/spans.h"
#include "platform/os/file.h"
#include "tests/engine/signed_on_engine.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using Numbers = std::set<std::uint32_t>;
using Documents = std::map<std::uint32_t, std::string>;

// Builds whole indexes on disk and accesses them through engine requests, to check the bitmaps,
// messages and id lookups that result. A Generation describes one set of files; write() turns it
// into eight data sets and enters the positions of its lists in the control record of DOX. A test
// writes a primary generation with a letter and often an update generation with a digit, sends
// ACCS, and then looks at scb, at the bitmap records in storage or at the reply of GLAD. Documents
// are grouped in spans of 2048 throughout.
struct Generation {
  char letter;
  std::uint8_t stamp;
  std::uint32_t highest;
  Documents documents;  // the attribute of each is its number plus 0x1000000
  Numbers vacant;
  Numbers deletedInPrimaryRange;
  Numbers deletedInUpdateRange;
  // One, because ACCS refuses an update generation that counts no documents.
  std::uint32_t count = 1;
};

class IndexAccess : public SignedOnEngine {
 protected:
  void write(const Generation& generation) {
    ASSERT_EQ(send("ACCS", "I NEWS A 1"), "0");
    // Both stamps get the value, as the letter of the generation decides which of them its records
    // carry.
    scb.accessRecord->primaryStamp = scb.accessRecord->updateStamp = {generation.stamp};
    for (const char* kind : {"DIC", "DIL", "DOX", "DIX", "DEX", "COX", "CAN", "FIX"}) {
      ASSERT_EQ(dsaopen(scb, {generation.letter, kind}, rc_, DataSetMode::Create), 0);
      ASSERT_EQ(dsapctl(scb, {generation.letter, kind}, rc_, {{control::kEntryLength, 4}}), 0);
    }
    for (const auto& [number, id] : generation.documents) {
      OwnedArea<DixBuffer> buffer(512);
      ASSERT_TRUE(buffer.add({number, id, number + 0x1000000}));
      ASSERT_EQ(dsapinex(scb, {generation.letter, "DIX"}, rc_, buffer), 0);
    }
    const DataSetName dox(generation.letter, "DOX");
    // The positions are known only once the lists are written, after the control record. They are
    // therefore entered later, through a second open in Update mode.
    const ListPosition vacant = writeList(dox, generation.vacant);
    const ListPosition inPrimary = writeList(dox, generation.deletedInPrimaryRange);
    const ListPosition inUpdate = writeList(dox, generation.deletedInUpdateRange);
    const auto deleted = static_cast<std::uint32_t>(generation.deletedInPrimaryRange.size());
    ASSERT_EQ(dsaclose(scb, rc_), 0);
    dsaopen(scb, dox, rc_, DataSetMode::Update);
    dsagctl(scb, dox, rc_);
    dsauctl(scb, dox, rc_,
            {{control::kVacantList, vacant},
             {control::kDeletedPrimaryList, inPrimary},
             {control::kDeletedUpdateList, inUpdate},
             {control::kHighestDocument, generation.highest},
             {control::kDocumentCount, generation.count},
             {control::kDeletedCount, deleted}});
    ASSERT_EQ(send("LEAV", "NEWS"), "0");
  }

  Bytes bitmapRecord(std::string_view item, std::uint16_t sequence) {
    StorageBlock record;
    sdmget(scb, SessionKey::block(0, item, sequence), record);
    return copyOf(record.bytes());
  }

  // The reply of "GLAD", each entry as its id and the bytes behind it.
  using Reply = std::vector<std::pair<std::string, Bytes>>;
  Reply glad(GladParameters& parameters) {
    EXPECT_EQ(engine.request("GLAD", ReqParms(parameters)), 0);
    // With a value appended, eight bytes follow the id instead of four.
    const std::size_t behind = scb.session->queryState.option == ReplyOption::AppendValue ? 8 : 4;
    ByteReader in(area.bytes().first(area.replyEnd()).subspan(46));
    Reply reply;
    // The length includes its own two bytes: an id of 3 characters has length 5. A zero ends the
    // entries and is not part of replyLength(), hence the 2 taken off below.
    while (const auto length = in.le<std::uint16_t>()) {
      const std::string id(asText(in.bytes(length - 2)));
      reply.emplace_back(id, copyOf(in.bytes(behind)));
    }
    EXPECT_EQ(area.replyLength(), in.position() - 2);
    EXPECT_EQ(parameters.written, reply.size());
    return reply;
  }

 private:
  ListPosition writeList(DataSetName dox, const Numbers& numbers) {
    ListPosition list = kNoList;
    // Each round takes the numbers of one span, which works because the set is sorted: 2055 and
    // 2060 both go into span 1. An empty set writes nothing and gives kNoList.
    for (auto next = numbers.begin(); next != numbers.end();) {
      OwnedArea<SpanBuffer> spans;
      const SpanEntry span = spans.add(*next / 2048);
      for (; next != numbers.end() && *next / 2048 == span.number(); ++next) {
        setDocument(span.bitmap(), *next);
      }
      ListPosition position = 0;
      dsapspan(scb, dox, rc_, list == kNoList ? ListWrite::NewList : ListWrite::SameList, spans,
               position);
      if (list == kNoList) list = position;
    }
    return list;
  }

  std::uint8_t rc_ = 0;
};

TEST_F(IndexAccess, TheBitmapsAreExactToTheByte) {
  // 4101 is document 5 of span 2, so there are three spans. 2055 is document 7 of span 1.
  write({.letter = 'A', .stamp = 1, .highest = 2 * 2048 + 5, .deletedInPrimaryRange = {2048 + 7}});
  ASSERT_EQ(send("ACCS", "Q NEWS 0 0 -1 X"), "0");
  const std::string zeros10(20, '0');
  // The record starts with its own length, 0x82 = 58 + 3 * 12 + 3 * 12. The directory from byte 58
  // has 12 bytes per span, with the first document (0, 0x800, 0x1000) and the offset of the bitmap
  // (0x5E, 0x6A, 0x76). With no vacant numbers each span is the short form '1', even the last one,
  // which the highest document does not fill.
  EXPECT_EQ(bitmapRecord("ACCSOCCL", 0),
            hex("8200 000000000000 0000 'ACCSOCCL' 0000 0000000000000000 0000 0000"
                "'F' 000000 'NEWS    ' 000000000000"
                "0300 0000 0000 0000"
                "00000000 0000 5E00 00000000  00080000 0000 6A00 00000000"
                "00100000 0000 7600 00000000" +
                zeros10 + "'1' 00" + zeros10 + "'1' 00" + zeros10 + "'1' 00"));
  // Spans without a deleted document shrink to '0'. Span 1 is stored as 'X' with its one non-zero
  // byte: document 7 is the lowest bit of byte 0.
  EXPECT_EQ(copyOf(ByteView(bitmapRecord("ACCSDELS", 0)).subspan(0x5E)),
            hex(zeros10 + "'0' 00" + zeros10 + "'X' 00 01" + zeros10 + "'0' 00"));

  // 65536 is the first document of span 32, which makes 33 spans, one more than a directory block
  // takes.
  write({.letter = 'A', .stamp = 1, .highest = 32 * 2048});
  ASSERT_EQ(send("ACCS", "Q NEWS A 0"), "0");
  // The full block counts 32 spans (0x20) and points to the next one at 0x33A = 58 + 32 * 12 + 32
  // * 12, right behind its entries and their short bitmaps.
  EXPECT_EQ(copyOf(ByteView(bitmapRecord("ACCSDELS", 0)).subspan(50, 8)),
            hex("2000 0000 0000 3A03"));
  // The second block has one span, and that starts at document 0x10000.
  EXPECT_EQ(copyOf(ByteView(bitmapRecord("ACCSDELS", 0)).subspan(0x33A, 12)),
            hex("0100 0000 0000 0000 00000100"));
}

TEST_F(IndexAccess, TheBitmapsAgreeWithTheListsOfBothGenerations) {
  std::mt19937 random(3);
  const auto numbersIn = [&](std::uint32_t firstSpan, std::uint32_t endSpan) {
    Numbers numbers;
    for (std::uint32_t span = firstSpan; span < endSpan; ++span) {
      // Gives empty spans, single documents, scattered ones and full spans, so that the different
      // stored forms are mixed.
      const unsigned count = std::array{0, 1, 40, 2048}[random() % 4];
      for (unsigned i = 0; i < count; ++i) {
        numbers.insert(span * 2048 + (count == 2048 ? i : random() % 2048));
      }
    }
    return numbers;
  };
  const Generation primary{'B', 1, 90 * 2048 - 9, {}, numbersIn(0, 90), numbersIn(0, 9)};
  // The update generation has its own deletions for the primary range. Those of the primary
  // generation are replaced by them and must not show up, so they are left out of the expectation
  // below.
  const Generation update{
      '2', 2, 130 * 2048 - 9, {}, numbersIn(90, 130), numbersIn(0, 90), numbersIn(90, 130)};
  write(primary);
  write(update);
  ASSERT_EQ(send("ACCS", "Q NEWS B 2"), "0");
  EXPECT_EQ(scb.deletedDocuments, update.deletedInPrimaryRange.size());

  const auto expectItem = [&](std::string_view item, Numbers listed, Numbers more, int flip) {
    listed.merge(more);
    std::vector<SpanBitmap> expected(130);
    for (const std::uint32_t number : listed) setDocument(expected[number / 2048], number);
    AccessBitmapReader reader(scb, item);
    SpanBitmap bitmap;
    for (std::uint32_t i = 0; i < 130; ++i) {
      // 7 and 130 have no common factor, so every span is read once, but out of order and across
      // records.
      const std::uint32_t span = i * 7 % 130;
      reader.read(span, bitmap);
      // The lists name vacant numbers while the item marks existing ones, so that item is inverted
      // before comparing.
      for (std::uint8_t& byte : bitmap) byte ^= flip;
      ASSERT_EQ(bitmap, expected[span]) << item << " " << span;
    }
    EXPECT_EQ(reader.read(130, bitmap), SpanForm::None);
    EXPECT_EQ(reader.read(999, bitmap), SpanForm::None);

    // Bytes 28 and 29 of the first record give the sequence of the last one; behind it there must
    // be no record.
    const auto further = loadLE<std::uint16_t>(bitmapRecord(item, 0), 28);
    EXPECT_FALSE(bitmapRecord(item, further).empty());
    EXPECT_TRUE(bitmapRecord(item, further + 1).empty());
  };
  expectItem(kExistingDocumentsItem, primary.vacant, update.vacant, 0xFF);
  expectItem(kDeletedDocumentsItem, update.deletedInPrimaryRange, update.deletedInUpdateRange, 0);

  EXPECT_EQ(send("LEAV", "NEWS"), "0");
  // Leaving the index has to remove the bitmaps from storage.
  EXPECT_TRUE(bitmapRecord("ACCSOCCL", 0).empty() && bitmapRecord("ACCSDELS", 1).empty());
}

TEST_F(IndexAccess, GenerationsThatDoNotBelongTogetherAreRefused) {
  write({.letter = 'A', .stamp = 5, .highest = 2 * 2048 + 5});
  // The primary generation ends in span 2, so the update range starts at 3 * 2048 = 6144. A
  // highest document of 6143 means an empty range and is accepted, 6142 is too low. The accepted
  // case stands last because the checks behind the loop use its access.
  const std::pair<Generation, std::string_view> cases[] = {
      {{.letter = '1', .stamp = 5, .highest = 9000}, "8 AC270"},
      {{.letter = '1', .stamp = 6, .highest = 3 * 2048 - 2}, "8 AC240"},
      {{.letter = '1', .stamp = 6, .highest = 0x7F002000}, "8 AC268"},
      {{.letter = '1', .stamp = 6, .highest = 9000, .count = 0}, "8 AC246"},
      {{.letter = '1', .stamp = 6, .highest = 3 * 2048 - 1}, "0"},
  };
  for (const auto& [update, expected] : cases) {
    write(update);
    EXPECT_EQ(send("ACCS", "Q NEWS A 1"), expected);
    EXPECT_EQ(scb.accessRecord != nullptr, expected == "0");
    // A refused access must not leave bitmaps behind.
    EXPECT_EQ(bitmapRecord("ACCSOCCL", 0).empty(), expected != "0");
  }
  // With an empty update range the highest document is that of the primary generation.
  EXPECT_EQ(scb.accessRecord->highestUpdateDocument, 2 * 2048 + 5);
  EXPECT_EQ(send("ACCS", "Q OTHER A 1"), "8 AC260");
}

TEST_F(IndexAccess, EachMissingOrDamagedDataSetHasItsMessage) {
  // The vacant number makes ACCS read a list from the primary file, which the truncation further
  // down relies on.
  write({.letter = 'A', .stamp = 1, .highest = 9, .vacant = {0}});
  write({.letter = '1', .stamp = 2, .highest = 2048});
  const std::pair<std::string, std::string> missing[] = {
      {"dicp1", "AC222"}, {"doxp1", "AC223"}, {"dixp1", "AC224"}, {"dexp1", "AC225"},
      {"coxp1", "AC230"}, {"canp1", "AC235"}, {"fixp1", "AC236"}, {"dilp1", "AC237"},
      {"dicu1", "AC226"}, {"doxu1", "AC227"}, {"dixu1", "AC228"}, {"dexu1", "AC229"},
      {"coxu1", "AC232"}, {"canu1", "AC274"}, {"fixu1", "AC276"}, {"dilu1", "AC277"},
  };
  for (const auto& [name, id] : missing) {
    const std::string path = directories.data / ("orn" + name + ".dat");
    const Bytes content = readFile(path);
    os::removeFile(path);
    const bool listOrMap =
        name.starts_with("dox") || name.starts_with("dix") || name.starts_with("dex");
    // The last parameter decides what is required. With D each of the eight kinds must be there,
    // with X just DIL may be missing, and with G only DOX, DIX and DEX are needed.
    EXPECT_EQ(send("ACCS", "Q NEWS A 1 -1 D"), "8 " + id);
    EXPECT_EQ(send("ACCS", "Q NEWS A 1 -1 X") == "0", name.starts_with("dil")) << name;
    EXPECT_EQ(send("ACCS", "Q NEWS A 1 -1 G") == "0", !listOrMap) << name;
    // Restored at once, so that the next round misses a single file again.
    writeFile(path, content);
  }

  const std::string primaryLists = directories.data / "orndoxp1.dat";
  // Leaves the control record, which still points to a list in the part that was cut off.
  writeFile(primaryLists, ByteView(readFile(primaryLists)).first(2048));
  EXPECT_EQ(send("ACCS", "Q NEWS A 1"), "8 AC099");
  writeFile(directories.data / "orndoxu1.dat", "");
  EXPECT_EQ(send("ACCS", "Q NEWS A 1"), "8 AC268");
}

TEST_F(IndexAccess, ASearchRunsFromSignOnToSignOffWithoutWritingAFile) {
  std::mt19937 random(5);
  Generation primary{.letter = 'A', .stamp = 1, .highest = 2000};
  Generation update{.letter = '2', .stamp = 2, .highest = 2048 + 1500};
  std::vector<ResultEntry> hits;
  Documents all;
  for (std::uint32_t number = 1; number <= update.highest; ++number) {
    // The primary generation ends at 2000 and the update generation begins with the next span, so
    // 2001 to 2047 belong to neither.
    if (number > primary.highest && number < 2048) continue;
    std::string id = std::to_string(number);
    // The number at the front keeps the ids distinct; the padding to 253 or to a random length
    // makes the entries of the reply uneven.
    id.resize(number % 2 == 0 ? 253 : 5 + random() % 200, '.');
    (number < 2048 ? primary : update).documents[number] = all[number] = id;
    hits.push_back({number, number * 3});
  }
  // Repeated hits are legal, and shuffled ones too: paging and GLAD have to keep the order and the
  // duplicates.
  hits.insert(hits.end(), 3, hits.back());
  std::ranges::shuffle(hits, random);
  write(primary);
  write(update);
  engine.signOffAndLeave();

  // Installed after the index is written, so an operation reported from here on comes from the
  // search itself and counts as a failure.
  const FileFaults readOnly([](os::FileOperation, std::string_view path) {
    ADD_FAILURE() << path;
    return 0;
  });
  engine.init(kGeneration1, kGeneration2, kDefaultIndexType, KOVIndexID("NEWS"), 1, nullptr);
  engine.signOnAndAccess({KOVAccessMode::kQuery});
  ASSERT_TRUE(storeQueryResult(scb, ++scb.session->currentQuery, {}, hits));
  std::vector<ResultEntry> paged;
  // The 3504 hits take two pages: the first request reports more with 4, the second the end with
  // 0.
  for (const auto& [parameters, outcome] : {std::pair{"*", "4"}, std::pair{"", "0"}}) {
    ASSERT_EQ(send("GETL", parameters), outcome);
    for (std::uint32_t i = 0; i < ResultPage(area).count(); ++i)
      paged.push_back(ResultPage(area)[i]);
  }
  ASSERT_TRUE(paged == hits);

  GladParameters parameters;
  for (parameters.entries = paged; !parameters.entries.empty();) {
    const Reply reply = glad(parameters);
    // Also keeps the loop finite, since a reply without entries would not move it on.
    ASSERT_GT(reply.size(), 100);
    ASSERT_EQ(parameters.processed, reply.size());
    for (std::size_t i = 0; i < reply.size(); ++i) {
      ASSERT_EQ(reply[i].first, all[parameters.entries[i].document]);
    }
    // One reply holds part of the entries; the caller goes on behind those that were processed.
    parameters.entries = parameters.entries.subspan(parameters.processed);
  }
  EXPECT_TRUE(glad(parameters).empty());
  EXPECT_EQ(send("PURQ", "1"), "0");
  engine.signOffAndLeave();
  // Everything the session allocated must have been released after sign-off.
  EXPECT_EQ(scb.storage.bytesInUse(), 0);
}

TEST_F(IndexAccess, GladFollowsItsOptionAndItsPatterns) {
  write({'A', 1, 9, {{1, "lib\\a"}, {2, "libx\\a"}, {3, "lib"}, {4, "x\\y\\z"}, {5, "x\\a"}}});
  ASSERT_EQ(send("ACCS", "Q NEWS A 0"), "0");
  const ResultEntry entries[] = {{3, 0xABCD, 0x7F}, {5}, {4}, {2}, {1}};

  GladParameters one;
  one.entries = std::span(entries).first(1);
  // Document 3 has the attribute 0x1000003, stored as 03 00 00 01. Y appends the value 0xABCD to
  // it and G sends the value instead. F keeps the top byte 01 and puts the entry's 0x7F into the
  // rest.
  for (const auto& [option, behind] :
       {std::pair{'Y', "03000001 CDAB0000"}, std::pair{'F', "7F000001"}, std::pair{'G', "CDAB0000"},
        std::pair{' ', "03000001"}}) {
    scb.session->queryState.option = ReplyOption{option};
    EXPECT_EQ(glad(one), (Reply{{"lib", hex(behind)}}));
  }

  // Each pattern is preceded by its length, which counts itself. Plib passes what lies below lib,
  // so neither lib nor libx\a. In the third list, which begins with Q, ids have to match as a
  // whole, and there Plib passes lib but not lib\a. The bare P passes every entry.
  const std::pair<const char*, const char*> cases[] = {
      {"05 'Plib'", "lib\\a;"},
      {"05 'Px\\y' 06 'Qlib\\' 05 'Plib'", "x\\y\\z;lib\\a;"},
      {"05 'Qx\\a' 05 'Plib'", "lib;x\\a;"},
      {"02 'P'", "lib;x\\a;x\\y\\z;libx\\a;lib\\a;"},
      {"05 'Zlib'", ""},
  };
  for (const auto& [patterns, expected] : cases) {
    const Bytes list = hex(patterns);
    GladParameters parameters;
    parameters.entries = entries;
    parameters.patterns = list;
    std::string ids;
    for (const auto& entry : glad(parameters)) ids += entry.first + ";";
    EXPECT_EQ(ids, expected);
    // Entries that the patterns drop still count as processed, otherwise a caller would send them
    // again. An unknown letter processes none.
    EXPECT_EQ(parameters.processed, ids.empty() ? 0 : 5);
  }
  // One length reaches beyond the end of the list, the other is zero and would not lead to a next
  // pattern.
  for (const Bytes& broken : {hex("09 'Plib'"), hex("05 'Plib' 00")}) {
    one.patterns = broken;
    EXPECT_EQ(engine.request("GLAD", ReqParms(one)), 8);
  }
}

TEST_F(IndexAccess, GladEndsAbnormallyWithoutAnId) {
  write({'A', 1, 9, {{1, "one"}}});
  ASSERT_EQ(send("ACCS", "Q NEWS A 0"), "0");
  TraceRecorder trace(scb);
  const auto failureFor = [&](ResultEntry entry) {
    GladParameters parameters;
    parameters.entries = {&entry, 1};
    const std::string id = abendOf([&] { glad(parameters); });
    // Without an abend the recorder still holds the data of an earlier one, so it is left out.
    return id.empty() ? id : id + " " + trace.lastErrorData;
  };
  // No id was written for document 7.
  EXPECT_EQ(failureFor({7}), "GLA01 GL002");
  EXPECT_EQ(failureFor({1}), "") << "the lookup before ran past the end of the map";

  // A second record of the map breaks off after 10 bytes. ACCS still succeeds; the damage comes to
  // light at the lookup.
  writeFile(directories.data / "orndixp1.dat", Bytes(61440 + 10));
  ASSERT_EQ(send("ACCS", "Q NEWS A 0"), "0");
  EXPECT_EQ(failureFor({1}), "GLA01 GL001");
}

}  // namespace
}  // namespace orn::test
