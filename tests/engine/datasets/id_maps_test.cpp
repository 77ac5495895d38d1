// The two document-id maps.
#include "code/eheaders/id_maps.h"

#include <map>

#include "tests/engine/datasets/data_set_fixture.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using Numbers = std::vector<std::uint32_t>;
using Ids = std::vector<std::string>;
using Entries = std::vector<std::pair<std::string, std::uint32_t>>;

class Dex : public DataSetTest {
 protected:
  // A refused add means that the buffer is full: it is handed over and cleared, and the same entry
  // is tried again, so every entry must fit an empty buffer. The last call is made even with
  // nothing in the buffer, which lets put({}) probe the writer alone.
  std::string put(const Entries& entries, DataSetName name = "ADEX") {
    OwnedArea<DexBuffer> buffer(2000 + below(3000));
    for (const auto& [id, number] : entries) {
      while (!buffer.add(id, number)) {
        if (dsapexin(ctl, name, rc, buffer) != kRcDone) return outcome(rc);
        buffer.clear();
      }
    }
    return outcome(dsapexin(ctl, name, rc, buffer));
  }
  // The answer must overwrite the 99 entered with each id, with 0 for an id the map lacks. Passing
  // no starting id makes the call a look-up instead of a browse. The result is left in rc, because
  // some tests expect a failure.
  Numbers lookUp(const Ids& ids, DataSetName name = "ADEX", IdOrder order = IdOrder::Any) {
    OwnedArea<DexBuffer> buffer;
    for (const std::string& id : ids) EXPECT_TRUE(buffer.add(id, 99));
    dsagexin(ctl, name, rc, std::nullopt, buffer, order);
    Numbers numbers;
    for (const IdMapEntry& entry : buffer) numbers.push_back(entry.number);
    return numbers;
  }
  Entries browse(std::string_view after, std::size_t bufferSize) {
    OwnedArea<DexBuffer> buffer(bufferSize);
    EXPECT_EQ(dsagexin(ctl, "ADEX", rc, after, buffer, IdOrder::Ascending), kRcDone);
    Entries entries;
    for (const IdMapEntry& entry : buffer) entries.emplace_back(entry.id, entry.number);
    return entries;
  }
};

TEST(IdMapBuffers, KeepTheirSlotsAtTheEnd) {
  OwnedArea<DexBuffer> buffer(48);
  EXPECT_EQ(g_exin_bufptr(buffer.bytes()).firstSlot, 40);
  EXPECT_EQ(g_exin_bufptr(buffer.bytes().first(47)).firstSlot, 42);
  // The entry starts at byte 32 with 2 bytes of length, then the id and 4 bytes of number. Six
  // letters make 12 bytes; a seventh is one too many here. The stored length counts itself: 6 + 2
  // = 8.
  EXPECT_FALSE(buffer.add("abcdefg", 7));
  EXPECT_TRUE(buffer.add("abcdef", 7));
  EXPECT_EQ(copyOf(buffer.bytes().subspan(24, 20)),
            hex("3000 0000 0000 0100 0800 'abcdef' 07000000"));
}

// An entry holds its length, the count of leading bytes shared with the id before it, and the
// rest. A2 shares one byte with A1 and keeps only its 2, so its length is 2 + 1 + 1 = 4. The key
// at the front of the record is its highest id, B. The numbers are laid down from the end
// backwards.
TEST_F(Dex, IdsShareTheirLeadingBytes) {
  create("ADEX");
  EXPECT_EQ(put({{"A1", 1}, {"A2", 2}}), "0");
  EXPECT_EQ(put({{"B", 3}}), "0");
  close();
  EXPECT_FILE("orndexp1.dat", 61440, "01 42 0000");
  EXPECT_FILE("orndexp1.dat", 61440 + 129,
              "00 7BEF 0102030405060708 00000000 03000000 0500 00 4131 0400 01 32 0400 00 42 00");
  EXPECT_FILE("orndexp1.dat", 2 * 61440 - 16, "03000000 02000000 01000000 00000000");
}

TEST_F(Dex, RefusesIdsThatCouldNotBeFoundAgain) {
  // Each second id follows X|5. With no separator whole ids are compared as bytes: X|10 is too low
  // because 1 is below 5, and XY because Y is below the bar. With the separator, X is compared
  // with XY first. An id may have 253 bytes, or under a fixed length exactly that length less 2.
  const struct {
    char separator;
    std::int16_t fixedLength;
    std::string second;
    const char* result;
  } cases[] = {{0, -1, "X|5", "DS30A"},   {0, -1, "X|10", "DS30A"},
               {0, -1, "XY", "DS30A"},    {0, -1, std::string(253, 'Y'), "0"},
               {'|', -1, "XY", "0"},      {0, -1, std::string(254, 'Y'), "DS30A"},
               {'|', -1, "X|3", "DS30A"}, {'|', -1, "X|6", "0"},
               {0, 5, "YYY", "0"},        {0, 5, "YY", "DS30A"}};
  for (const auto& c : cases) {
    ctl.keySeparator = c.separator;
    access().fixedIdLength = c.fixedLength;
    create("ADEX");
    EXPECT_EQ(put({{"X|5", 1}, {c.second, 2}}), c.result) << c.second;
    close();
    // After a refusal only the control record is in the file, without the first entry.
    EXPECT_EQ(sizeOf("orndexp1.dat"), (c.result[0] == '0' ? 2 : 1) * 61440);
  }
  ctl.keySeparator = '|';
  access().fixedIdLength = kVariableIdLength;
  create("ADEX");
  // As bytes X|5 would follow XY, but its key part X is below XY.
  EXPECT_EQ(put({{"XY", 1}, {"X|5", 2}}), "DS30A");
}

TEST_F(Dex, AtMost256RecordsShareAKeyText) {
  access().fixedIdLength = 255;
  create("ADEX");
  const auto idOf = [](int number) {
    return std::string(247, 'a') + std::to_string(100000 + number);
  };
  // The ids differ only behind their first 247 bytes, beyond the key text of a record, so a
  // one-byte counter has to tell the records apart. An id of 253 bytes and its 4-byte number take
  // 257 bytes, 238 of them fit a record, and 256 * 238 = 60928 ids use up the counter.
  constexpr int kIds = 256 * (61288 / 257);
  Entries entries;
  for (int number = 1; number <= kIds; ++number) entries.emplace_back(idOf(number), number);
  EXPECT_EQ(put(entries), "0");
  EXPECT_ABEND(put({{idOf(kIds + 1), 1}}), "DS030");
  reopen("ADEX");
  EXPECT_EQ(lookUp({idOf(kIds), idOf(300), idOf(0)}), (Numbers{kIds, 300, 0}));
}

TEST_F(Dex, BrowsingGoesOnBehindAnIdUntilTheMapHasEnded) {
  ctl.keySeparator = '|';
  create("ADEX");
  put({{"A|1", 1}, {"B|1", 2}, {"B|2", 3}, {"B|3", 4}, {"C|1", 5}});
  reopen("ADEX");
  constexpr std::size_t kForThree = 64;
  EXPECT_EQ(browse("", kForThree), (Entries{{"A|1", 1}, {"B|1", 2}, {"B|2", 3}}));
  // Only two entries are left, so this call reaches the end. From then on even a browse from the
  // front finds nothing, until a look-up starts the map anew.
  EXPECT_EQ(browse("B|2", kForThree), (Entries{{"B|3", 4}, {"C|1", 5}}));
  EXPECT_EQ(browse("", kForThree), Entries{});
  // Only the key part has to match: C|9 finds the entry stored as C|1.
  EXPECT_EQ(lookUp({"C|9"}), Numbers{5});
  EXPECT_EQ(browse("A|9", kForThree), (Entries{{"B|1", 2}, {"B|2", 3}, {"B|3", 4}}));
  // B|1 to B|3 lie before BB, since their key part B does, although the bar is above B as a byte.
  EXPECT_EQ(browse("BB", kForThree), (Entries{{"C|1", 5}}));
}

TEST_F(Dex, ReportsFailures) {
  EXPECT_ABEND(put({}), "DS004");
  EXPECT_ABEND(put({}, "PDEX"), "DS001");
  EXPECT_ABEND(lookUp({}), "DS002");
  create("ADEX");
  put({{"A", 1}});
  reopen("ADEX");
  // Neither this failure nor the foreign stamp bars the next look-up, which gets an id of its own.
  // The emptied file does: DS31A is followed by DS00A.
  lookUp({std::string(254, 'a')});
  EXPECT_EQ(outcome(rc), "DS31C");
  access().primaryStamp[0] = 9;
  lookUp({"A"});
  EXPECT_EQ(outcome(rc), "DS00B");
  writeFile(directory / "orndexp1.dat", "");
  for (const char* id : {"DS31A", "DS00A"}) {
    lookUp({"A"});
    EXPECT_EQ(outcome(rc), id);
  }
}

struct MapForm {
  std::int16_t fixedLength;
  char separator;
};
class RandomDex : public Dex, public ::testing::WithParamInterface<MapForm> {
 protected:
  // A third of the keys are alike far beyond the key text.
  std::string randomKey() {
    std::string key(below(3) == 0 ? 140 : 0, 'm');
    // The zero byte and \xFF try whether ids are ordered as unsigned bytes and kept whole. Adding
    // single characters keeps the zero from ending the string.
    for (int length = 1 + below(9); length > 0; --length) key += "\0am\xFF"[below(4)];
    return key;
  }
  std::string idFor(std::string key) {
    if (GetParam().separator != 0) key += GetParam().separator + std::to_string(below(100));
    // The longest key has 149 bytes, 152 with the separator and two digits, so resizing to 158
    // pads but never cuts.
    if (GetParam().fixedLength != kVariableIdLength) key.resize(GetParam().fixedLength - 2, '.');
    return key;
  }
  std::string keyOf(const std::string& id) { return std::string(idKeyPart(id, ctl.keySeparator)); }
  // Keeps one id for each key part, so that a look-up has a single right answer, and sorts by key
  // part as the writer demands. Numbers start at 1 because 0 means missing. A second data set
  // written into the same model replaces the numbers of shared keys, just as the update goes
  // before the primary in a look-up.
  Entries writeRandom(DataSetName name, int count, std::map<std::string, std::uint32_t>& model) {
    std::map<std::string, std::string> ids;
    while (count-- > 0) {
      const std::string id = idFor(randomKey());
      ids[keyOf(id)] = id;
    }
    Entries entries;
    for (const auto& [key, id] : ids) entries.emplace_back(id, model[key] = 1 + below(1'000'000));
    create(name);
    EXPECT_EQ(put(entries, name), "0");
    close();
    return entries;
  }
};

TEST_P(RandomDex, AgreesWithAMap) {
  access().fixedIdLength = GetParam().fixedLength;
  access().updateGeneration = '1';
  ctl.keySeparator = GetParam().separator;
  std::map<std::string, std::uint32_t> model;
  const Entries primary = writeRandom("ADEX", 60'000, model);
  writeRandom("1DEX", 15'000, model);
  ASSERT_GE(sizeOf("orndexp1.dat"), 4 * 61440);
  open("PDEX");
  open("UDEX");

  Entries browsed;
  // This reads the primary data set alone, so the result is compared with what went in there and
  // not with the model, which the update has changed. An empty batch is taken for the end, so the
  // smallest buffer must still hold an entry.
  for (Entries batch = browse("", 9000); !batch.empty();) {
    browsed.insert(browsed.end(), batch.begin(), batch.end());
    batch = browse(browsed.back().first, 300 + below(9000));
  }
  EXPECT_TRUE(browsed == primary);

  for (int round = 0; round < 100; ++round) {
    Ids ids(1 + below(below(2) == 0 ? 3 : 200));
    for (std::string& id : ids) id = idFor(randomKey());
    const bool isSorted = below(2) == 0;
    // IdOrder::Ascending is a promise about key parts, so the sort must go by them and not by
    // whole ids.
    if (isSorted) std::ranges::sort(ids, {}, [&](const std::string& id) { return keyOf(id); });
    Numbers wanted;
    for (const auto& id : ids) wanted.push_back(model.contains(keyOf(id)) ? model[keyOf(id)] : 0);
    ASSERT_EQ(lookUp(ids, "XDEX", isSorted ? IdOrder::Ascending : IdOrder::Any), wanted);

    // The empty look-up undoes an end that an earlier browse may have reached. The last entry is
    // not chosen, because at + 1 has to exist.
    lookUp({});
    const std::size_t at = below(primary.size() - 1);
    ASSERT_EQ(browse(primary[at].first, 600).at(0), primary[at + 1]);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, RandomDex,
                         ::testing::Values(MapForm{-1, 0}, MapForm{-1, '|'}, MapForm{160, 0},
                                           MapForm{160, '|'}));

using Document = std::tuple<std::uint32_t, std::string, std::uint32_t>;
using Documents = std::vector<Document>;

class Dix : public DataSetTest {
 protected:
  std::string put(const Documents& documents, DataSetName name = "ADIX") {
    OwnedArea<DixBuffer> buffer(2000 + below(3000));
    for (const auto& [number, id, attribute] : documents) {
      while (!buffer.add({number, id, attribute})) {
        if (dsapinex(ctl, name, rc, buffer) != kRcDone) return outcome(rc);
        buffer.clear();
      }
    }
    return outcome(dsapinex(ctl, name, rc, buffer));
  }
  // Without a starting number the call answers the numbers already in the buffer; with one it
  // fills the buffer with the entries behind it. Missing numbers, a full buffer and the end of the
  // map all count as kRcDone.
  Documents get(DataSetName name, std::optional<std::uint32_t> after, DixBuffer& buffer) {
    EXPECT_EQ(dsaginex(ctl, name, rc, after, buffer), kRcDone);
    Documents documents;
    for (const auto& entry : buffer)
      documents.emplace_back(entry.number, entry.id, entry.attribute);
    EXPECT_EQ(documents.size(), buffer.count());
    return documents;
  }
  Documents lookUp(const Numbers& numbers, DataSetName name = "ADIX", std::size_t size = 60'000) {
    OwnedArea<DixBuffer> buffer(size);
    for (const std::uint32_t number : numbers) EXPECT_TRUE(buffer.addNumber(number));
    return get(name, std::nullopt, buffer);
  }
  Documents browse(std::uint32_t after, std::size_t size = 1000) {
    OwnedArea<DixBuffer> buffer(size);
    return get("ADIX", after, buffer);
  }
  void reset(DataSetName name = "ADIX") {
    OwnedArea<DixBuffer> buffer(40);
    buffer.requestReset(true);
    get(name, std::nullopt, buffer);
  }

  const Document d3{3, "d3", 30};
  const Document d5{5, "d5", 50};
  const Document d9{9, "d9", 90};
};

// The key of a record ends in its highest number, 9. In ADIX each id has a length that counts
// itself, 2 + 2 = 4. The fixed length 4 of BDIX makes that field needless, so its entries begin
// with the id.
TEST_F(Dix, StoresEntriesUnderTheirHighestNumber) {
  create("ADIX");
  EXPECT_EQ(put({d3, d5, d9}), "0");
  access().fixedIdLength = 4;
  create("BDIX");
  EXPECT_EQ(put({d3, d5}, "BDIX"), "0");
  close();
  EXPECT_FILE("orndixp1.dat", 61440,
              "01000000 09000000 F5EF 0102030405060708 0000 03000000"
              "0400 'd3' 1E000000 0400 'd5' 32000000 0400 'd9' 5A000000 00");
  EXPECT_FILE("orndixp1.dat", 2 * 61440 - 16, "09000000 05000000 03000000 00000000");
  EXPECT_FILE("orndixp2.dat", 61440 + 24, "'d3' 1E000000 'd5' 32000000 00");
}

TEST_F(Dix, AGenerationThatWasPassedYieldsNothingUntilItIsReset) {
  create("ADIX");
  put({d3, d5, d9});
  reopen("ADIX");
  EXPECT_EQ(lookUp({5, 4, 9}), (Documents{d5, {4, "", 0}, d9}));
  // 10 lies beyond the highest number, which passes the map. So 3 comes back empty in the same
  // call although it is stored, and the browse finds nothing.
  EXPECT_EQ(lookUp({10, 3}), (Documents{{10, "", 0}, {3, "", 0}}));
  EXPECT_EQ(browse(0), Documents{});
  reset();
  EXPECT_EQ(browse(7), Documents{d9});
  EXPECT_EQ(lookUp({3}), (Documents{{3, "", 0}}));
  reset();
  EXPECT_EQ(browse(0), (Documents{d3, d5, d9}));
}

TEST_F(Dix, AFullBufferIsNoFailure) {
  const Document first{1, std::string(200, 'a'), 0};
  create("ADIX");
  put({first, {2, std::string(200, 'b'), 0}, d3});
  reopen("ADIX");
  // The second id does not fit beside the first. The answer stops there, without the short d3
  // behind it, and only the trace tells why.
  EXPECT_EQ(lookUp({1, 2, 3}, "ADIX", 400), Documents{first});
  EXPECT_TRUE(trace.saw("DS33B"));
  EXPECT_EQ(browse(0, 400), Documents{first});
  EXPECT_TRUE(trace.saw("DS33C"));
}

TEST_F(Dix, TheWriterRefusesBadEntriesAndAnEmptyMapCanBeRead) {
  create("ADIX");
  EXPECT_EQ(put({{0, "zero", 0}}), "DS32A");
  EXPECT_EQ(put({{1, std::string(254, 'a'), 0}}), "DS32A");
  EXPECT_EQ(put({}), "0");
  reopen("ADIX");
  EXPECT_EQ(lookUp({0}), (Documents{{0, "", 0}}));
  reset();
  EXPECT_EQ(browse(0), Documents{});

  access().fixedIdLength = 4;
  create("BDIX");
  EXPECT_EQ(put({d5, d5}, "BDIX"), "DS32A");
  EXPECT_EQ(put({{6, "long", 0}}, "BDIX"), "DS32A");
  Documents many;
  // At 2 + 4 + 4 = 10 bytes each, these 6994 entries come to 69940 bytes, more than a record
  // holds, so put must write one and meets the fault.
  for (std::uint32_t number = 6; number < 7000; ++number) many.emplace_back(number, "dd", 0);
  const FileFaults faults(os::FileOperation::Write, ".dat");
  EXPECT_EQ(put(many, "BDIX"), "DS32B");
  EXPECT_EQ(put({}, "BDIX"), "DS00A");
}

TEST_F(Dix, IdsOfAnyLengthThatWereShownAreShownAgainWithoutReading) {
  Documents documents;
  for (std::uint32_t number = 1; number <= 3000; ++number) {
    documents.emplace_back(number, "id" + std::to_string(number * 7), number % 97);
  }
  create("ADIX");
  put(documents);
  reopen("ADIX");
  const Numbers scattered = {2900, 17, 1500, 18, 640, 2999, 5, 1200};
  Documents wanted;
  for (const std::uint32_t number : scattered) wanted.push_back(documents[number - 1]);
  // The number that brings in a record is answered from the record, and the others of it from
  // their stretches.
  EXPECT_EQ(lookUp(scattered), wanted);
  EXPECT_EQ(lookUp(scattered), wanted);

  // Again, and in another order, as the next page of a result list may ask for them.
  const Numbers reversed(scattered.rbegin(), scattered.rend());
  const Documents wantedReversed(wanted.rbegin(), wanted.rend());
  const std::uint64_t before = readCalls();
  EXPECT_EQ(lookUp(reversed), wantedReversed);
  // The map is not read at all: the one call belongs to the counting itself.
  EXPECT_EQ(readCalls() - before, 1);
}

TEST_F(Dix, AMapWithMoreIdsThanAreKeptIsReadRightOnEveryLookUp) {
  Documents documents;
  for (std::uint32_t number = 1; number <= 4000; ++number) {
    std::string id = std::to_string(number);
    id.resize(number % 250 + 1, '.');
    documents.emplace_back(number, id, number % 89);
  }
  create("ADIX");
  put(documents);
  reopen("ADIX");
  for (int round = 0; round < 2; ++round) {
    // The 100 look-ups of a round ask for each number once, 40 at a time. None goes beyond 4000,
    // the highest, so no reset is needed.
    for (std::uint32_t first = 1; first <= 100; ++first) {
      Numbers numbers;
      Documents wanted;
      for (std::uint32_t number = first; number <= 4000; number += 100) {
        numbers.push_back(number);
        wanted.push_back(documents[number - 1]);
      }
      ASSERT_EQ(lookUp(numbers), wanted);
    }
  }
}

TEST_F(Dix, RandomMapsAgreeWithAModel) {
  access().updateGeneration = '2';
  for (const std::int16_t fixedLength : {-1, 40}) {
    access().fixedIdLength = fixedLength;
    std::map<std::uint32_t, Document> model;
    std::uint32_t highest = 0;
    const auto writeRandom = [&](DataSetName name, std::size_t count) {
      Documents documents;
      while (documents.size() < count) {
        // Steps of 1 to 3 leave gaps for look-ups to miss. The count runs on into the update,
        // whose numbers therefore all lie above the primary's.
        highest += 1 + below(3);
        std::string id = std::to_string(highest);
        id.resize(fixedLength == -1 ? 1 + below(below(8) == 0 ? 253 : 30) : 38, '.');
        documents.push_back(model[highest] = {highest, id, below(1000)});
      }
      create(name);
      EXPECT_EQ(put(documents, name), "0");
      close();
      return documents;
    };
    const Documents primary = writeRandom("ADIX", 9000);
    writeRandom("2DIX", 3000);
    open("PDIX");
    open("UDIX");

    Documents browsed;
    for (Documents batch = browse(0); !batch.empty();) {
      browsed.insert(browsed.end(), batch.begin(), batch.end());
      batch = browse(std::get<0>(browsed.back()), 300 + below(9000));
    }
    EXPECT_TRUE(browsed == primary);

    for (int round = 0; round < 100; ++round) {
      Numbers numbers(1 + below(100));
      for (std::uint32_t& number : numbers) number = below(highest + 100);
      // A number beyond the end makes all later ones come back empty, so such numbers must come
      // last, and each round needs its own reset.
      std::ranges::sort(numbers);
      Documents wanted;
      for (const std::uint32_t number : numbers) {
        wanted.push_back(model.contains(number) ? model[number] : Document{number, "", 0});
      }
      reset("XDIX");
      ASSERT_EQ(lookUp(numbers, "XDIX"), wanted);
    }
    close();
  }
}

}  // namespace
}  // namespace orn::test
