// The document input table and its rules.
#include "code/headers/admin/document_input_table.h"
#include "platform/services/buffer.h"
#include "tests/support/basics.h"
#include "tests/support/file_faults.h"

namespace orn::test {
namespace {

class InputTable : public testing::Test {
 protected:
  // Every test starts from an existing, empty table: the ten header bytes and no entries.
  InputTable() { table_.create(); }

  Bytes file() const { return readFile(directory_ / "orndocin.dat"); }
  // Stores any bytes as the entries without a check of their structure. The tests of damaged
  // entries depend on this, since setIndexingRules() would never build such entries itself.
  void setBody(ByteView body) {
    KOVNormalBuffer request;
    request.putChars(Item::DocumentInputTable, asText(body));
    // Filling the buffer leaves its cursor behind the item, so it has to go back before set() can
    // read it.
    request.rewind();
    table_.set(request);
  }

  // Must stay declared before the table, whose initialiser asks it for the location.
  TempDirectory directory_;
  KOVDocumentInputTable table_{directory_.location()};
};

// A default or exclude rule replaces one of the same type and extension, while a document model
// rule replaces the earlier one whatever its name. The replacement keeps the old place, so the
// order stays that of the first insertions.
TEST_F(InputTable, RulesReplaceTheirLikeAndAreOtherwiseAppended) {
  EXPECT_EQ(file(), hex("'ORNDOCIN' 0000"));
  const std::string longestName(32, 'm');
  table_.setIndexingRules(KOVDefaultDitEntry("txt", 1, 2, 3));
  table_.setIndexingRules(KOVDocumentModelDitEntry("first", 850));
  table_.setIndexingRules(KOVExcludeDitEntry("txt"));
  table_.setIndexingRules(KOVExcludeDitEntry("tx"));
  table_.setIndexingRules(KOVExcludeDitEntry("txt"));
  table_.setIndexingRules(KOVDefaultDitEntry("txt", 14, 1208, 6011));
  table_.setIndexingRules(KOVDocumentModelDitEntry(longestName, 819));
  // A model rule without a name is no rule: the entry with the long name survives it.
  table_.setIndexingRules(KOVDocumentModelDitEntry());
  // On an existing file create() keeps the entries and only checks the header.
  table_.create();
  // The total after the name is little-endian, the length in each entry is big-endian and counts
  // itself. Here 0x3C is 60 = 12 + 37 + 6 + 5, and the first entry has 2 + 1 + 6 + 3 = 12 bytes.
  EXPECT_EQ(file(), hex("'ORNDOCIN' 3C00  000C 01 000E 04B8 177B 'txt'  0025 03 0333 '" +
                        longestName + "'  0006 02 'txt'  0005 02 'tx'"));

  KOVDefaultDitEntry general;
  // No default rule without an extension was stored, so the caller's entry keeps the values it was
  // built with.
  EXPECT_FALSE(table_.getIndexingRules(general));
  EXPECT_EQ(general.get_ccsid(), 850);
  KOVDefaultDitEntry text("txt", 0, 0, 0);
  EXPECT_TRUE(table_.getIndexingRules(text));
  EXPECT_EQ(text.get_ccsid(), 1208);
  KOVDocumentModelDitEntry model;
  EXPECT_TRUE(table_.getIndexingRules(model));
  EXPECT_EQ(model.get_name(), longestName);

  table_.open(os::OpenMode::Read);
  EXPECT_TRUE(table_.locate(KOVExcludeDitEntry("tx")));
  // The whole extension must match, so a prefix of a stored one finds nothing.
  EXPECT_FALSE(table_.locate(KOVExcludeDitEntry("t")));
  table_.close();
}

TEST_F(InputTable, TheWholeBodyTravelsAsOneItem) {
  // This longer body comes first so that the check of the file also shows that set() cuts off what
  // the old one leaves behind.
  table_.setIndexingRules(KOVDocumentModelDitEntry("longer than what follows", 819));
  setBody(hex("0004 09 'x'  0004 02 'o'"));
  EXPECT_EQ(file(), hex("'ORNDOCIN' 0800  0004 09 'x'  0004 02 'o'"));
  KOVNormalBuffer reply;
  table_.write(reply);
  // The item length covers its own five header bytes: 5 + 8 = 13 = 0x0D. The entry of the unknown
  // type 09 travels along unchanged, and display() passes over it.
  EXPECT_EQ(copyOf(reply.getSegment()), hex("000D 0811 41  0004 09 'x'  0004 02 'o'"));

  testing::internal::CaptureStdout();
  table_.display();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "excluded doc extension o\n");
}

TEST_F(InputTable, ADamagedEntryIsAnErrorForEveryReader) {
  // In turn: a length of zero, on which a reader would never advance; a length below the three
  // header bytes; a language cut in half; a model without a name; a length of 9 with 6 bytes
  // present; and one stray byte after a complete entry.
  for (const char* body : {"0000 02", "0002 09", "0008 01 000E 04B8 17", "0005 03 0333",
                           "0009 02 'abc'", "0003 02  00"}) {
    SCOPED_TRACE(body);
    setBody(hex(body));
    const Bytes before = file();
    KOVDefaultDitEntry rule;
    KOVDocumentModelDitEntry model;
    EXPECT_RAISES(table_.getIndexingRules(rule), 1002);
    EXPECT_RAISES(table_.getIndexingRules(model), 1002);
    EXPECT_RAISES(table_.setIndexingRules(KOVExcludeDitEntry("o")), 1002);
    EXPECT_RAISES(table_.display(), 1002);
    EXPECT_EQ(file(), before);
  }
  // One content has a wrong name at full header length, the other the right name but nine bytes
  // instead of ten.
  for (const char* content : {"ORNDOCIX..", "ORNDOCIN."}) {
    writeFile(directory_ / "orndocin.dat", content);
    EXPECT_RAISES(table_.create(), 1002);
  }
  os::removeFile(directory_ / "orndocin.dat");
  EXPECT_RAISES(table_.display(), 1000);
}

TEST_F(InputTable, AChangeThatCannotBeMadeChangesNothing) {
  // The entries may take 65530 bytes, which with five bytes of item header makes 65535, the most a
  // two-byte length can hold. This rule takes 65526 and leaves four: "ab" needs 3 + 2 = 5, "a"
  // fits exactly.
  table_.setIndexingRules(KOVExcludeDitEntry(std::string(65530 - 3 - 4, 'x')));
  const Bytes before = file();
  EXPECT_RAISES(table_.setIndexingRules(KOVExcludeDitEntry("ab")), 1003);
  {
    // A failed sync must leave the old content in place as well. The inner block ends the fault
    // before the next step.
    const FileFaults faults(os::FileOperation::Sync, "");
    EXPECT_RAISES(table_.setIndexingRules(KOVExcludeDitEntry("a")), 1003);
  }
  KOVDocumentInputTable reader(directory_.location());
  // While another object has the table open, even for reading, a change is refused with the error
  // of a failed open, not that of a failed write.
  reader.open(os::OpenMode::Read);
  EXPECT_RAISES(table_.setIndexingRules(KOVExcludeDitEntry("a")), 1000);
  reader.close();
  EXPECT_EQ(file(), before);

  // The refused rule now goes in, which shows that the failures left no lock behind, and fills the
  // table to its limit.
  table_.setIndexingRules(KOVExcludeDitEntry("a"));
  EXPECT_EQ(file().size(), 10 + 65530);
}

TEST(IndexingRules, AreReadBackFromAMedium) {
  MemoryMedia media;
  KOVDefaultDitEntry("md", 1, 2, 3).write(media);
  KOVExcludeDitEntry("o").write(media);
  KOVDefaultDitEntry rule;
  rule.read(media);
  EXPECT_EQ(rule.get_extension(), "md");
  EXPECT_FALSE(media.fail());
  // A medium reports the wrong type through its fail state and raises nothing, unlike the item
  // form below.
  rule.read(media);
  EXPECT_TRUE(media.fail()) << "an entry of another type";
}

// Reads the entry from the items. What it has read it must write as the same bytes.
template <typename Entry>
void expectRead(const std::string& items, int error, std::size_t bytesRead) {
  SCOPED_TRACE(items);
  const Bytes bytes = hex(items);
  KOVNormalBuffer request(bytes);
  Entry entry;
  EXPECT_RAISES(entry.read(request), error);
  // A failed or absent entry must leave the cursor at 0, so that the caller can try to read
  // something else there.
  EXPECT_EQ(request.cursor(), bytesRead);
  if (error != 0) return;
  KOVNormalBuffer reply;
  entry.write(reply);
  EXPECT_EQ(copyOf(reply.getSegment()), Bytes(bytes.begin(), bytes.begin() + bytesRead));
}

// The items must come in a fixed order and be complete, or the read fails with 116. Three items of
// seven bytes make 21, and the fourth is left for the next reader.
TEST(IndexingRules, TravelAsItems) {
  const std::string format = "0007 022C C1 0010 ";
  const std::string ccsid = "0007 0073 C1 04B8 ";
  const std::string language = "0007 0074 C1 126A ";
  expectRead<KOVDefaultDitEntry>(format + ccsid + language + ccsid, 0, 21);
  expectRead<KOVDefaultDitEntry>(format + language + ccsid, 116, 0);
  expectRead<KOVDefaultDitEntry>(format + ccsid, 116, 0);

  const std::string longest = "'" + std::string(32, 'm') + "'";
  // A name of 32 characters is the longest: 7 + 5 + 32 = 44 bytes. The next case has 33 and fails.
  expectRead<KOVDocumentModelDitEntry>(ccsid + "0025 022D C1" + longest, 0, 44);
  expectRead<KOVDocumentModelDitEntry>(ccsid + "0026 022D C1 'm'" + longest, 116, 0);
  expectRead<KOVDocumentModelDitEntry>(ccsid + language, 116, 0);
  // The CCSID item opens a model entry. Without it there is no entry, which is no error: nothing
  // is consumed, and the empty entry writes nothing back.
  expectRead<KOVDocumentModelDitEntry>("0006 022D C1 'm'", 0, 0);
  expectRead<KOVDocumentModelDitEntry>("", 0, 0);
}

}  // namespace
}  // namespace orn::test
