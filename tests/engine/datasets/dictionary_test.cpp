// The two dictionaries, and the word utilities.
#include "code/eheaders/dictionary.h"

#include <map>

#include "tests/engine/datasets/data_set_fixture.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

using enum WordMode;

// Two bytes for each letter, high byte first, which is the form in which callers pass words.
Bytes wide(std::string_view text) {
  Bytes word;
  for (const char letter : text) appendBE<std::uint16_t>(word, letter);
  return word;
}

struct Entry {
  std::uint32_t value = 0;
  std::vector<DictSecondaryItem> secondaries = {{1, 2, 3}};
  std::vector<Bytes> lastItems = {hex("0061")};  // language items of two bytes, or inflections

  bool operator==(const Entry&) const = default;
};

// Runs the same steps on both dictionaries: the kind of the current name picks the dsa or the dil
// calls. For each word the order is fixed: the word, its secondary items, then its languages or
// inflections.
class Dictionary : public DataSetTest {
 protected:
  bool isDic() const { return name.kind() == "DIC"; }

  std::string putWord(ByteView word, std::uint32_t value = 0, WordForm form = WordForm::TwoByte) {
    area.setWord(word, value, form);
    return outcome((isDic() ? dsapword : dilpword)(ctl, name, rc, area));
  }
  std::string putSecondary(const DictSecondaryItem& item) {
    return outcome((isDic() ? dsapsecr : dilpsecr)(ctl, name, rc, item));
  }
  int putLastItem(ByteView item) {
    if (!isDic()) return dilpinfl(ctl, name, item);
    // A language is stored low byte first, so its two bytes appear in the file as they were given.
    return dsaplang(ctl, name, std::array{loadLE<std::uint16_t>(item, 0)});
  }
  void put(ByteView word, const Entry& entry = {}) {
    ASSERT_EQ(putWord(word, entry.value), "0");
    for (const auto& item : entry.secondaries) ASSERT_EQ(putSecondary(item), "0");
    for (const Bytes& item : entry.lastItems) ASSERT_EQ(putLastItem(item), 1);
  }

  // The outcome, or "end" when there is no such word.
  std::string get(const WordRequest& request) {
    bool ended = false;
    const int code = (isDic() ? dsagword : dilgword)(ctl, name, rc, ended, request, area);
    // A missing word needs both signs, the flag and the code; the flag with another code is
    // reported as that code.
    return ended && code == kRcPartial ? "end" : outcome(code);
  }
  std::vector<DictSecondaryItem> getSecondaries() {
    std::vector<DictSecondaryItem> items;
    do {
      get({.secondaries = true, .same = true});
      // Asks for the same word again to get its next batch. The area holds three items, so longer
      // lists need several calls, and a partial result means that more follow.
      for (std::size_t at = 0; at < area.secondaryCount(); ++at)
        items.push_back(area.secondary(at));
    } while (rc == kRcPartial);
    return items;
  }
  std::vector<Bytes> getLastItems() {
    std::vector<Bytes> items;
    if (isDic()) {
      // Only seven at a time, so that longer lists continue over several calls.
      std::array<std::uint16_t, 7> batch;
      for (int count; (count = dsaglang(ctl, name, batch)) > 0;) {
        for (int at = 0; at < count; ++at) appendLE<std::uint16_t>(items.emplace_back(), batch[at]);
      }
    } else {
      std::array<std::uint8_t, kMaxWordLength> word;
      for (std::uint16_t length; dilginfl(ctl, name, length, word) == 1;) {
        items.push_back(copyOf(ByteView(word).first(length)));
      }
    }
    return items;
  }

  Bytes randomWord() {
    // A quarter of the words share a start of nine letters, so many begin with the same key text.
    // One in fifty may be long, up to 9 + 118 = 127 letters, one short of the length that is
    // refused.
    Bytes word = wide(below(4) == 0 ? "aaaaaaaaa" : "");
    for (int length = 1 + below(below(50) == 0 ? 118 : 6); length > 0; --length) {
      // The letter 0x0161 has a high byte, so a word that contains it cannot be made compact.
      appendBE<std::uint16_t>(word, below(12) == 0 ? 0x0161 : 'a' + below(4));
    }
    return word;
  }
  Entry randomEntry() {
    // Mostly one to three items, but about once in 200 draws anything up to the maximum, which
    // makes some lists run over several records.
    const auto howMany = [&](std::size_t most) { return 1 + below(below(200) == 0 ? most : 3); };
    Entry entry{below(1'000'000), {}, {}};
    // The keys ascend from 1, because 0 and repeated keys are refused.
    for (std::uint16_t key = 1, last = howMany(4000); key <= last; ++key) {
      entry.secondaries.push_back({key, below(1000), below(1000)});
    }
    for (int count = howMany(isDic() ? 12'000 : 2000); count > 0; --count) {
      entry.lastItems.push_back(randomWord());
      // A language has two bytes, so only the first letter of the random word is kept.
      if (isDic()) entry.lastItems.back().resize(2);
    }
    return entry;
  }

  DataSetName name = "ADIC";
  OwnedArea<DictWordArea> area{DictWordArea::sizeFor(3)};
};

TEST(Words, AreCompactedWhenEveryHighByteIsZero) {
  const struct {
    const char* given;
    const char* compacted;
    std::uint16_t length;
    WordForm form;
  } cases[] = {{"0041 0042", "4142 0000", 2, WordForm::Compact},
               {"0141 0042", "0141 0042", 4, WordForm::TwoByte},
               {"00", "00", 1, WordForm::TwoByte}};
  for (const auto& c : cases) {
    Bytes word = hex(c.given);
    std::uint16_t length = word.size();
    WordForm form = WordForm::Undecided;
    // Source and target are the same buffer, so both directions must work in place.
    g_compact_word(word, word, length, form);
    EXPECT_EQ(std::tuple(word, length, form), std::tuple(hex(c.compacted), c.length, c.form));
    g_de_compact_word(word, word, length, form);
    EXPECT_EQ(word, hex(c.given));
    EXPECT_EQ(length, word.size());
  }
  EXPECT_LT(compare2Words(asBytes("ab"), asBytes("abc")), 0);
  // Bytes compare as unsigned values. As a signed char 0x80 would be negative and sort before "a".
  EXPECT_GT(compare2Words(hex("80"), asBytes("abc")), 0);
}

TEST_F(Dictionary, StoresAWordCompactAndGivesItInEitherForm) {
  create("ADIC");
  put(wide("ab"), {7, {{1, 2, 3}, {4, 5, 6}}, {hex("7B17")}});
  name = "ADIL";
  create(name);
  put(hex("0161"), {7, {{1, 2, 3}}, {wide("ab"), hex("0161")}});
  // The files written as ADIC are read under this name, which leads to the same orndicp1.dat.
  name = "PDIC";
  reopen(name);

  EXPECT_FILE("orndicp1.dat", 52, "0000 5700");
  // Record 1, after the control record of 16384 bytes. Its header takes 32 bytes (0x20), among
  // them the key text and the primary stamp. Then come the word (length 2, compact, value 7), two
  // secondary items and one language, each list behind its count.
  EXPECT_FILE("orndicp1.dat", 16384,
              "01 00610062 00000000 00000000 00000000 00 EC3F 0102030405060708 20000000"
              "0200 01 07000000 6162  0200 0100 02000000 03000000 0400 05000000 06000000"
              "0100 7B17  0000 2000");
  // This word has a high byte and stays in two-byte form. Each inflection chooses its own form,
  // and its length of 5 covers itself, the form byte and the two bytes of the word.
  EXPECT_FILE("orndilp1.dat", 16384 + 32,
              "0200 00 07000000 0161  0100 0100 02000000 03000000"
              "0200 0500 01 6162 0500 00 0161  0000 2000");

  // The word comes back in two-byte form, although the file holds it compact.
  EXPECT_EQ(get({Equal, wide("ab"), true}), "0");
  EXPECT_EQ(copyOf(area.bytes().subspan(26, 12)), hex("2401 0000 0000 0400 00610062"));
  EXPECT_EQ(copyOf(area.bytes().subspan(288, 24)),
            hex("02000000 07000000 02000000 01000000 02000000 03000000"));
  // This mode returns the word as it is stored, here two bytes instead of four.
  EXPECT_EQ(get({NotLowerStored, wide("ab")}), "0");
  EXPECT_EQ(copyOf(area.word()), hex("6162"));
  EXPECT_EQ(area.form(), WordForm::Compact);
}

TEST_F(Dictionary, ARefusedItemLeavesItUsable) {
  create(name);
  EXPECT_EQ(putWord({}), "DS04A");
  // Compact words may have at most 127 letters.
  EXPECT_EQ(putWord(Bytes(128, 'a'), 0, WordForm::Compact), "DS04A");
  put(wide("bc"));
  // In ADIC a word must sort after the one before it, and "b" sorts before "bc". The refusal
  // leaves the order as it was, so "c" is still taken.
  EXPECT_EQ(putWord(wide("b")), "DS04B");
  EXPECT_EQ(putWord(asBytes("c"), 0, WordForm::Compact), "0");
  EXPECT_EQ(putSecondary({0}), "DS04F");
  EXPECT_EQ(putSecondary({2}), "0");
  // A repeated key is refused like the key 0. Only the one good item is found later.
  EXPECT_EQ(putSecondary({2}), "DS04F");
  EXPECT_EQ(putLastItem(hex("0000")), 1);
  reopen(name);
  EXPECT_EQ(get({Equal, wide("c"), true}), "0");
  EXPECT_EQ(area.secondaryCount(), 1);

  name = "ADIL";
  create(name);
  put(wide("bc"));
  // ADIL accepts this order, which ADIC refused above; "a" is refused here too.
  put(wide("b"));
  EXPECT_EQ(putWord(wide("a")), "DS04B");
}

TEST_F(Dictionary, CallsOutOfOrderEndAbnormally) {
  // The data set is not open yet.
  EXPECT_ABEND(putWord(wide("a")), "DS004");
  open(name, DataSetMode::Create);
  // It is open, but its control record has not been written.
  EXPECT_ABEND(putWord(wide("a")), "DS013");
  dsapctl(ctl, name, rc);
  putWord(wide("a"));
  try {
    // The first word still lacks its secondary items, so no second word may begin.
    putWord(wide("b"));
    ADD_FAILURE();
  } catch (const EngineAbend& abend) {
    EXPECT_EQ(abend.id() + abend.insert(),
              "DS013"
              "2ADIC2.1234567");
  }
  // A data set being created cannot be read, and one opened for reading, below, cannot be written.
  EXPECT_ABEND(get({Equal, wide("a")}), "DS013");

  reopen(name);
  EXPECT_ABEND(putWord(wide("b")), "DS013");
  EXPECT_ABEND(getLastItems(), "DS013");
  // Next needs a position, and nothing has set one since the data set was opened.
  EXPECT_ABEND(get({Next}), "DS001");
  EXPECT_ABEND(get({Equal}), "DS001");
  EXPECT_ABEND(get({Equal, wide("a"), true}), "DS001");
  EXPECT_ABEND(dsagctl(ctl, name, rc), "DS013");
  EXPECT_EQ(get({Equal, wide("b")}), "end");
  // The search above found nothing, so it has left no position to go on from.
  EXPECT_ABEND(get({Next}), "DS001");
}

// The last byte of the key tells apart records with the same key text, so 256 is the most there
// can be.
TEST_F(Dictionary, AtMost256RecordsShareAKeyText) {
  create(name);
  putWord(wide("a"));
  putSecondary({1});
  const std::vector<std::uint16_t> items(258 * 8173);
  // A record holds 8173 languages. The first holds ten fewer, because the word and its secondary
  // item take 8 + 12 = 20 bytes. The result also counts a 257th record, which the file does not
  // contain.
  EXPECT_EQ(dsaplang(ctl, name, items), 257 * 8173 - 10);
  EXPECT_EQ(trace.lastError, "DS04D");
  // After the failure any further use ends abnormally; only closing is left.
  EXPECT_ABEND(putWord(wide("b")), "DS012");
  close();
  // The control record and 256 records of data.
  EXPECT_EQ(sizeOf("orndicp1.dat"), 257 * 16384);
  // Crosses a border: the last four bytes of record 1, then the header of record 2, which repeats
  // the key text.
  EXPECT_FILE("orndicp1.dat", 2 * 16384 - 4, "0000 4C00 01 0061");
  // Starts behind the type byte and the 16 bytes of key text. The counter has reached 0xFF, the
  // zeros stand where a record with a word has 0x20, and 0x1FED is 8173 languages.
  EXPECT_FILE("orndicp1.dat", 256 * 16384 + 17, "FF EC3F 0102030405060708 00000000 ED1F");

  open(name);
  get({Equal, wide("a")});
  std::vector<std::uint16_t> read(items.size());
  // Reading the cut-off list fails as a whole and does not report the part that could be read.
  EXPECT_EQ(dsaglang(ctl, name, read), -1);
  EXPECT_EQ(trace.lastError, "DS04H");
}

TEST_F(Dictionary, AFailureOfTheFileEndsItsUse) {
  create(name);
  put(wide("a"));
  reopen(name);
  // The stamp in memory no longer matches the one in the records, so the reader rejects the file.
  access().primaryStamp[0] = 9;
  EXPECT_EQ(get({Equal, wide("a")}), "DS00B");
  // The first failure is reported by a code; using the data set again without reopening it is an
  // abnormal end.
  EXPECT_ABEND(get({Equal, wide("a")}), "DS012");
  reopen(name);
  EXPECT_EQ(outcome(dsagctl(ctl, name, rc)), "DS19B");
  close();

  create(name);
  // Set only now, because the writes of create() have to succeed.
  const FileFaults faults(os::FileOperation::Write, ".dat");
  EXPECT_EQ(putWord(wide("a")), "DS04C");
}

TEST_F(Dictionary, RandomWordsAgreeWithAMap) {
  for (const DataSetName each : std::initializer_list<DataSetName>{"ADIC", "1DIL"}) {
    name = each;
    // The map sorts its words by bytes and drops duplicates, so walking through it gives the
    // ascending order that the dictionary demands.
    std::map<Bytes, Entry> model;
    while (model.size() < 4000) model[randomWord()] = randomEntry();
    create(name);
    for (const auto& [word, entry] : model) put(word, entry);
    reopen(name);

    // Any part of a word's items may be left unread.
    const auto check = [&](const WordRequest& request, auto wanted) {
      // Compares one answer with the map, whose end stands for a word that does not exist.
      ASSERT_EQ(get(request), wanted == model.end() ? "end" : "0");
      if (wanted == model.end()) return;
      ASSERT_EQ(copyOf(area.word()), wanted->first);
      ASSERT_EQ(area.value(), wanted->second.value);
      // 0 reads no secondary items, 1 only the first batch and 2 all of them. The next request
      // must find its word whatever was left unread.
      const std::uint32_t secondaries = below(3);
      if (secondaries == 1) get({.secondaries = true, .same = true});
      ASSERT_TRUE(secondaries != 2 || getSecondaries() == wanted->second.secondaries);
      ASSERT_TRUE(below(2) == 0 || getLastItems() == wanted->second.lastItems);
    };
    // Reading the control record also sets the position before the first word. Without it the
    // first Next would end abnormally.
    ASSERT_EQ(dsagctl(ctl, name, rc), kRcDone);
    for (auto next = model.begin(); next != model.end(); ++next) check({Next}, next);
    check({Next}, model.end());

    // An assertion inside the lambda leaves only the lambda, so the loop has to look for failures
    // itself.
    for (int round = 0; round < 3000 && !HasFailure(); ++round) {
      Bytes word = randomWord();
      check({Equal, word}, model.find(word));
      // One byte more gives a word of odd length that is never stored and sorts directly after the
      // original, so NotLower has to move on to the following word.
      if (below(10) == 0) word.push_back(0);
      const auto notLower = model.lower_bound(word);
      check({NotLower, word}, notLower);
      // Left out after a search without a result, since Next would then have no position and end
      // abnormally.
      if (notLower != model.end()) check({Next}, std::next(notLower));
    }
  }
}

}  // namespace
}  // namespace orn::test
