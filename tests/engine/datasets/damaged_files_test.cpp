// Every reader, on files with random damage: it may fail, but it ends and stays within bounds.
#include "code/eheaders/dictionary.h"
#include "code/eheaders/fixed_tables.h"
#include "code/eheaders/id_maps.h"
#include "code/eheaders/occurrences.h"
#include "code/eheaders/spans.h"
#include "tests/engine/datasets/data_set_fixture.h"

namespace orn::test {
namespace {

// Each test fills one data set and passes sweep() a function that reads it. Random damage cannot
// have a fixed expected result, so only the way a reader ends is checked.
class DamagedFiles : public DataSetTest {
 protected:
  // Damages the data set again and again, and lets `readAll` go on while `rc` allows it.
  void sweep(DataSetName name, const std::function<void()>& readAll) {
    // The data set was still open for writing; closing it completes the files that are read next.
    close();
    const DataSetFiles files = dataSetFiles(name);
    int noticed = 0;
    for (int round = 0; round <= 300; ++round) {
      // Every fourth round damages the key file, if the data set has one, and the others the data
      // file. Round 0 damages nothing and proves that the reader accepts the sound files.
      const bool inKeys = !files.key.empty() && round % 4 == 0;
      const std::string path = directory / (inKeys ? files.key : files.data);
      const Bytes sound = readFile(path);
      if (round > 0) writeFile(path, damaged(sound));

      const std::string abend = abendOf([&] {
        if (dsaopen(ctl, name, rc, DataSetMode::Read) == kRcDone) readAll();
      });
      // Damage in the data may only give a failure code. An abnormal end is allowed for damaged
      // keys alone, and only with these two ids.
      ASSERT_TRUE(abend.empty() || (inKeys && (abend == "BTRSR" || abend == "BTRRE"))) << abend;
      // Counts a failed open as well as a failed read.
      if (!abend.empty() || rc == kRcFailed) ++noticed;
      ASSERT_TRUE(round > 0 || noticed == 0);
      close();
      // Restores the sound bytes, so that damage never adds up over the rounds.
      writeFile(path, sound);
    }
    // Guards the test itself: if hardly a round were noticed, the damage would be missing what the
    // readers look at.
    EXPECT_GT(noticed, 10);
  }

  // The headers of records and nodes get more than their share.
  Bytes damaged(Bytes bytes) {
    for (int count = 1 + below(40); count > 0; --count) {
      const std::size_t at = below(bytes.size());
      // 0, 1 and 0xFF are extreme as lengths and counts, so they are drawn more often than chance
      // would.
      const std::uint8_t values[] = {0, 1, 0xFF, std::uint8_t(below(256))};
      // Half of the hits move to the first 160 bytes of their 2048-byte unit. Position 5000, for
      // example, becomes 4096 plus 0 to 159.
      bytes[below(2) == 0 ? at : at / 2048 * 2048 + below(160)] = values[below(4)];
    }
    // One file in eight is also cut short, either at a random place or exactly in the middle.
    if (below(8) == 0) bytes.resize(below(2) == 0 ? below(bytes.size()) : bytes.size() / 2);
    return bytes;
  }

  // Gives ids of 6 to 95 characters: 185 becomes 100185 with 185 % 90 = 5 dots. The six digits
  // come first, so the ids ascend with their numbers, which the dictionary needs for its words.
  static std::string idOf(std::uint32_t number) {
    return std::to_string(100'000 + number) + std::string(number % 90, '.');
  }
};

TEST_F(DamagedFiles, DocumentLists) {
  create("ADOX");
  OwnedArea<SpanBuffer> spans;
  ListPosition position = 0;
  for (std::uint32_t number = 0; number < 200; ++number) {
    spans.clear();
    // Varies how much of the bitmap is filled: number 10 sets 10 elements, number 9 sets none.
    std::fill_n(spans.add(number, 1).bitmap().begin(), number % 9 * number % 256, 1);
    // The first call starts the list and the later ones extend it, all through the same position.
    dsapspan(ctl, "ADOX", rc, number == 0 ? ListWrite::NewList : ListWrite::SameList, spans,
             position);
  }
  sweep("ADOX", [&] {
    dsagspan(ctl, "ADOX", rc, 2062, ListRead::Start, spans);
    while (rc == kRcPartial) dsagspan(ctl, "ADOX", rc, 2062, ListRead::Continue, spans);
  });
}

TEST_F(DamagedFiles, OccurrenceLists) {
  create("ACOX");
  OwnedArea<OccurrenceInput> input(OccurrenceInput::kMaxSize);
  SpanBitmap bitmap{};
  // Four occurrences for each of 2000 documents, all of which the bitmap selects.
  for (std::uint16_t index = 0; index < 8000; ++index) {
    input.add({std::uint16_t(index / 4), index});
    setDocument(bitmap, index / 4);
  }
  ListPosition list = 0;
  dsapocci(ctl, "ACOX", rc, OccurrenceForm::Unpacked, ListWrite::NewList, input, list);
  OwnedArea<OccurrenceOutput> output;
  sweep("ACOX", [&] {
    // The bitmap stays the same, while the other two options are drawn anew for each round, so
    // that different ways of reading meet the damage.
    dsagocci(
        ctl, "ACOX", rc, list, ListRead::Start, output,
        {{ReadTag::Bitmap, bitmap}, {ReadTag::First, below(9)}, {ReadTag::RawGroups, below(2)}});
    while (rc == kRcPartial) dsagocci(ctl, "ACOX", rc, list, ListRead::Continue, output);
  });
}

TEST_F(DamagedFiles, ExternalIds) {
  create("ADEX");
  OwnedArea<DexBuffer> ids;
  for (std::uint32_t number = 1; number < 3000; ++number) {
    ids.clear();
    ASSERT_TRUE(ids.add(idOf(number), number));
    dsapexin(ctl, "ADEX", rc, ids);
  }
  sweep("ADEX", [&] {
    std::string last;
    // Reads everything in batches, each one continuing after the last id of the batch before. The
    // empty string starts at the beginning.
    while (dsagexin(ctl, "ADEX", rc, last, ids, IdOrder::Any) == kRcDone && !ids.empty()) {
      for (const IdMapEntry& entry : ids) last = entry.id;
    }
    ids.clear();
    // Only 1 to 2999 are stored, so a draw of 0 or from 3000 upwards also tries ids that do not
    // exist.
    for (int count = 0; count < 5; ++count) ASSERT_TRUE(ids.add(idOf(below(3100))));
    dsagexin(ctl, "ADEX", rc, std::nullopt, ids, IdOrder::Any);
  });
}

TEST_F(DamagedFiles, DocumentNumbers) {
  create("ADIX");
  OwnedArea<DixBuffer> documents;
  for (std::uint32_t number = 1; number < 3000; ++number) {
    documents.clear();
    ASSERT_TRUE(documents.add({number, idOf(number)}));
    dsapinex(ctl, "ADIX", rc, documents);
  }
  sweep("ADIX", [&] {
    documents.clear();
    // The number 0 was never stored, so a lookup may miss here too.
    for (int count = 0; count < 5; ++count) ASSERT_TRUE(documents.addNumber(below(3000)));
    dsaginex(ctl, "ADIX", rc, std::nullopt, documents);
    std::uint32_t last = 0;
    while (dsaginex(ctl, "ADIX", rc, last, documents) == kRcDone && !documents.empty()) {
      // The next batch continues after the highest number of this one.
      last = documents.number(documents.count() - 1);
    }
  });
}

TEST_F(DamagedFiles, Words) {
  create("ADIL");
  OwnedArea<DictWordArea> area;
  for (std::uint32_t number = 1; number < 400; ++number) {
    // The words must arrive in ascending order. Each gets one secondary item and itself as its
    // inflection.
    area.setWord(asBytes(idOf(number)), number);
    dilpword(ctl, "ADIL", rc, area);
    dilpsecr(ctl, "ADIL", rc, {1});
    dilpinfl(ctl, "ADIL", area.word());
  }
  sweep("ADIL", [&] {
    const std::string first = idOf(below(100));
    // Starts somewhere in the first hundred words and then steps with Next to the end. The word
    // for 0 does not exist, but NotLower goes on to the one for 1.
    WordRequest request{WordMode::NotLower, asBytes(first), true};
    for (bool ended = false;
         dilgword(ctl, "ADIL", rc, ended, request, area) != kRcFailed && !ended;) {
      request.mode = WordMode::Next;
      std::uint16_t length = 0;
      std::array<std::uint8_t, kMaxWordLength> inflection;
      // This call reports a failure only by its result, so it is carried over to rc, where sweep()
      // looks for it.
      if (dilginfl(ctl, "ADIL", length, inflection) < 0) rc = kRcFailed;
      if (rc == kRcFailed) return;
    }
  });
}

TEST_F(DamagedFiles, TableEntries) {
  create("AFIX", {{control::kEntryLength, 300}});
  dsapfix(ctl, "AFIX", rc, 12);
  OwnedArea<DataArea> area;
  sweep("AFIX", [&] {
    // Every row is requested alone, as a range from itself to itself.
    for (std::uint8_t row = 0; row < 12; ++row) dsagfix(ctl, "AFIX", rc, area, 12, {row, row});
  });
}

}  // namespace
}  // namespace orn::test
