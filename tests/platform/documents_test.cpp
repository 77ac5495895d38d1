// Reading documents through a library: rules, code pages, sections, and the "files" library.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/documents/document.h"
#include "platform/documents/document_model.h"
#include "platform/documents/error_table.h"
#include "platform/documents/input_table_format.h"
#include "platform/documents/library.h"
#include "platform/services/buffer.h"
#include "tests/support/file_faults.h"
#include "tests/support/recording_library.h"

namespace orn::test {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using enum DocumentStatus;

InputRule rule(std::string_view extension, std::uint16_t format, Ccsid ccsid,
               std::uint16_t language = 6011) {
  return {InputRuleType::Default, format, ccsid, language, std::string(extension)};
}

// The test's side of a library: it hands out parser buffers of a size that the test sets, and
// collects the reported errors instead of storing them.
class Library : public KOVCommLibrary {
 public:
  void sendToExit(const KOVNormalBuffer&, int) const override {}
  std::uint16_t copyText(const char*, std::uint16_t, std::unique_ptr<char[]>&,
                         std::uint16_t&) const override {
    return 0;
  }
  // The segment size is read anew for each buffer, so a test can change it between documents.
  std::unique_ptr<KOVParserBuffer> newParserBuffer() const override {
    const KOVLocation workPath = work.location();
    return std::make_unique<KOVParserBuffer>(segmentSize, 3, &workPath);
  }
  void addDocumentError(const KOVDocumentID& id, const char* reason, const char* text) override {
    messages.push_back({id.str(), reason, text});
  }

  TempDirectory work;
  std::size_t segmentSize = 100;
  std::vector<KOVDETDocEntry> messages;
};

class Documents : public ::testing::Test {
 protected:
  // Turns the rules into the bytes of an input table, the form in which init takes them. It uses
  // `folder` as it is at the call, so a test that wants another folder sets it first, and it may
  // be called again in the same test.
  void load(const char* service, const std::vector<InputRule>& rules = {},
            const KOVDocumentModel* model = nullptr) {
    DIT_info_t table;
    for (const InputRule& entry : rules) appendBytes(table.body, inputRuleBytes(entry));
    library.init(OsClFilename(service), KOVIndexID("DOCS"), KOVLibID(folder), model, table);
  }

  DocumentStatus access(std::string_view id) {
    return KOVDocument(library, KOVDocumentID(id)).access();
  }

  // Each change of the open sections shows as their set in braces.
  std::string textOf(std::string_view name) {
    const KOVDocumentID id(name);
    KOVDocument document(library, id);
    EXPECT_EQ(document.access(), Available);
    // Kept in the fixture, so that a test can compare it after the document is gone.
    language = document.language();
    std::string text;
    SectionSet sections = 0;
    // `sections` takes the new set only after the body has run, so the body still compares with
    // the piece before. Text ahead of any section has the set 0 and shows no braces.
    for (TextPiece piece; document.next(piece); sections = piece.sections) {
      EXPECT_FALSE(piece.text.empty());
      // A piece must be valid UTF-8 by itself: a character cut in two at its end would not come
      // through the conversion unchanged.
      EXPECT_EQ(toUtf8(piece.text, kUtf8Ccsid), piece.text);
      if (piece.sections != sections) text += "{" + std::to_string(piece.sections) + "}";
      text += piece.text;
    }
    return text;
  }

  RecordingLibrary source;
  // Initialised from `source`, which must therefore be declared before it.
  std::string folder = source.folder().path();
  Library library;
  std::uint16_t language = 0;
};

TEST_F(Documents, AServiceIsABareNameInTheInstallation) {
  const std::string path = os::installationDirectory() + "lib/orn/files";
  // The last name has a NUL inside, which the s suffix keeps; cut there, it would be a plausible
  // file name.
  for (const std::string& service : {""s, "missing"s, "../orn/files"s, path, "files.so\0"s}) {
    EXPECT_RAISES(library.init(OsClFilename(service), {}, KOVLibID(folder), nullptr, {}),
                  Error::LibraryService);
  }
  folder = "relative";
  EXPECT_RAISES(load("files"), 504);
  // The failed load must not leave the library looking ready.
  EXPECT_FALSE(library.isInit());
}

TEST_F(Documents, TheRuleOfTheExtensionDecidesHowADocumentIsRead) {
  load("files", {rule(kNoExtension, 14, 1208),
                 rule("dos", 14, 850, 6001),
                 rule("host", 14, 37),
                 rule("wide", 14, 1200),
                 rule("doc", 3, 1208),
                 rule("odd", 14, 4711),
                 rule("sec", 16, 1208),
                 {.type = InputRuleType::Exclude, .extension = "bak"}});
  const struct {
    const char* file;
    std::string id, stored, text;
    std::uint16_t language = 6011;
  } cases[] = {
      {"a.dos", "a.dos",
       "Gr\x81\xE1"
       "e",
       "Grüße", 6001},
      {"a.DOS", "a.DOS", "Grüße", "Grüße"},
      {"x.dos/a", "x.dos\\a", "one\xFFtwo\xC3", "one two "},
      {"a.host", "a.host", "\xC8\x89", "Hi"},
      {"a.wide", "a.wide", "\xFF\xFEH\0\x16\x04"s, "HЖ"},
      {"empty", "empty", "", ""},
  };
  // "a.DOS" does not meet the rule for "dos", as case counts, and falls to the rule without
  // extension: UTF-8 and language 6011. So does "x.dos\a", whose dot is in the folder's name; its
  // broken bytes become spaces. In "a.wide" the mark FF FE gives the byte order and is dropped, so
  // 16 04 reads as U+0416.
  for (const auto& c : cases) {
    source.put(c.file, c.stored);
    EXPECT_EQ(textOf(c.id), c.text);
    EXPECT_EQ(language, c.language);
  }

  // The last extension decides, and a document that a rule excludes is no error, so no message is
  // left.
  EXPECT_EQ(access("a.txt.bak"), LeftOut);
  EXPECT_THAT(library.messages, IsEmpty());
  // These fail for the format, for the code page, and for format 16 without a model, each with one
  // message.
  for (const char* id : {"a.doc", "a.odd", "a.sec"}) EXPECT_EQ(access(id), NotIndexed) << id;
  ASSERT_EQ(library.messages.size(), 3);
  EXPECT_EQ(library.messages[0].text, "format 3 is not supported");
}

TEST_F(Documents, SectionsAndCharactersSurviveEverySegmentSize) {
  writeFile(library.work / kModelFileName, "[article]\nsections = title, body, é\n");
  const KOVDocumentModel model(library.work.location(), "article");
  source.put("a", "ä<title>€1<2</title><b>x</body><body>𝄞<é>y<é></é>z</é><title>open <bod");

  // From a single byte, less than most of the special characters here, to 89, more than the 80
  // bytes of the document, so that tags and characters are cut at every place.
  for (library.segmentSize = 1; library.segmentSize < 90; ++library.segmentSize) {
    load("files", {rule(kNoExtension, 16, 1208)}, &model);
    // Title, body and é have the bits 1, 2 and 4, and each known tag leaves a space. The unknown
    // <b> stays as text, and </body> changes nothing while body is closed. Sections nest: the
    // second <é> is undone by the first </é>, so z is still in {6}, and the next </é> leads back
    // to {2}.
    EXPECT_EQ(textOf("a"), "ä{1} €1<2{0} <b>x {2} 𝄞{6} y  z{2} {3} open <bod");
  }
  // Whatever the buffers wrote to the work directory must be gone again.
  EXPECT_THAT(filesIn(library.work.path()), ElementsAre(kModelFileName));
}

TEST_F(Documents, OneThatIsGivenUpLeavesNothingForTheNext) {
  // Two bytes cannot hold the euro sign, so the first document is abandoned with text still
  // waiting.
  library.segmentSize = 2;
  load("files", {rule(kNoExtension, 14, 1208)});
  source.put("long", "a€ and much more");
  source.put("short", "b");
  const KOVDocumentID id("long");
  KOVDocument first(library, id);
  TextPiece piece;
  ASSERT_EQ(first.access(), Available);
  ASSERT_TRUE(first.next(piece));

  // `first` is still alive here, and nothing of its rest may appear in the second text.
  EXPECT_EQ(textOf("short"), "b");
}

TEST_F(Documents, AFailureOfTheLibraryIsKnownBeforeAnyTextIsGivenOut) {
  load("recording");
  source.put("half", "some text");
  source.breakReading("half", NotNow);
  source.answer("locked", Unreadable);

  // The failure is the answer of access() itself, before next() is called, so no half document
  // reaches an index.
  EXPECT_EQ(access("half"), NotNow);
  EXPECT_EQ(access("locked"), Unreadable);
  // A message that fills the library's whole field arrives at its full length.
  EXPECT_THAT(library.messages,
              ElementsAre(KOVDETDocEntry{"half", "the document is not available now", ""},
                          KOVDETDocEntry{"locked", "the document cannot be read",
                                         std::string(ORN_LIBRARY_MESSAGE_SIZE, '!')}));
}

TEST_F(Documents, AFullWorkDiskIsNotBlamedOnTheDocument) {
  load("files");
  // Ten segments' worth of text goes through the work directory, where the write fails; that has
  // to be raised as an error and not become a status of the document.
  source.put("large", std::string(1000, 'x'));
  const FileFaults full(os::FileOperation::Write, "");
  EXPECT_RAISES(access("large"), 1003);
}

TEST_F(Documents, TheFilesLibraryReadsOnlyRegularFilesBelowItsFolder) {
  folder = source.folder() / "in";
  source.put("in/sub/a", "text");
  source.put("secret", "text");
  // Both links lead out of the folder, one as the file itself and one as a step on the way.
  std::filesystem::create_symlink("../secret", folder + "/link");
  std::filesystem::create_directory_symlink("..", folder + "/up");
  // Opening a pipe that nobody writes to would normally block, so it must be turned down without
  // waiting.
  ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0600), 0);
  load("files");

  EXPECT_EQ(access("sub\\a"), Available);
  // Nothing is there under these names, even where a file stands in place of a folder, and such a
  // document counts as gone.
  for (const char* id : {"b", "sub\\b", "none\\a", "sub\\a\\b"}) {
    EXPECT_TRUE(library.isGone(KOVDocumentID(id))) << id;
  }
  // These are refused, not gone: steps upward, absolute paths, foreign or doubled separators, a
  // NUL, links, a folder and a pipe.
  for (const std::string& id : {"..\\secret"s, "sub\\..\\..\\secret"s, "../secret"s,
                                source.folder() / "secret", "\\sub\\a"s, "sub\\\\a"s, ".\\sub\\a"s,
                                "sub\\a\0x"s, "sub\\"s, "link"s, "up\\secret"s, "sub"s, "pipe"s}) {
    EXPECT_EQ(access(id), Unreadable) << id;
  }
}

TEST_F(Documents, WithoutTheirFolderFilesAreUnavailableAndNotGone) {
  folder = source.folder() / "disk";
  source.put("disk/sub/a", "old");
  load("files");
  EXPECT_EQ(textOf("sub\\a"), "old");

  std::filesystem::remove_all(folder);
  // With the folder itself missing, as when a disk is not mounted, nothing can be said about a
  // single file, so it must not count as deleted.
  EXPECT_EQ(access("sub\\a"), NotNow);
  source.put("disk/sub/a", "new");
  // The folder is found again without another load.
  EXPECT_EQ(textOf("sub\\a"), "new");
}

TEST(DocumentModel, OnlyAModelWithAUsableListOfSectionsCanBeSet) {
  const TempDirectory data;
  std::string many;
  // Makes 65 names, s0 to s64, which is too many for "huge".
  for (int i = 0; i <= 64; ++i) many += " s" + std::to_string(i);
  writeFile(data / kModelFileName,
            "[mail]\nsections = from,to , text\n[bare]\n[huge]\nsections=" + many);

  KOVDocumentModel model(data.location(), "");
  // Without a model there is still one section.
  EXPECT_EQ(model.getNumSections(), 1);
  ASSERT_TRUE(model.setDocumentModel("mail"));
  for (const char* name : {"", "other", "bare", "huge"}) EXPECT_FALSE(model.setDocumentModel(name));
  // The four refused names have left "mail" in force, and the blanks around its section names are
  // gone.
  EXPECT_THAT(model.sections(), ElementsAre("from", "to", "text"));
  // Sections are numbered from 0 and their names keep their case.
  EXPECT_EQ(model.sectionNumber("text"), 2);
  EXPECT_EQ(model.sectionNumber("Text"), std::nullopt);
}

class ErrorTable : public ::testing::Test {
 protected:
  ErrorTable() { table.init(data.location()); }

  std::vector<std::string> ids() const {
    KOVDETDocEntryList list;
    table.read(list);
    std::vector<std::string> ids;
    for (const KOVDETDocEntry& entry : list) ids.push_back(entry.id);
    return ids;
  }
  // add() only collects the entry; append() writes what was collected and returns how many entries
  // the file then has.
  std::uint32_t append(std::string_view id) {
    table.add(KOVDocumentID(id), "why", "how");
    return table.append();
  }

  // Declared before the table, so that the directory outlives it.
  TempDirectory data;
  KOVDocumentErrorTable table;
};

TEST_F(ErrorTable, HasTheseBytesInTheFileAndInAReply) {
  EXPECT_EQ(append("a"), 1);
  // After the name come the count in four bytes and the length of the file in eight, low byte
  // first: 20 bytes of header and 10 of entry make 1E. Each string follows its length in one byte.
  EXPECT_EQ(readFile(data / "orndocer.dat"),
            hex("'ORNDOCER' 01000000 1E00000000000000 01 'a' 03 'why' 03 'how'"));

  KOVDETDocEntryList list;
  table.read(list);
  KOVNormalBuffer reply;
  list.write(reply);
  // In a reply the lengths come high byte first and count themselves: 2 + 2 + 1 + 3 = 8 for 'why'.
  EXPECT_EQ(copyOf(reply.getSegment()), hex("0005 0901 E2  0006 006A C1 'a'  0008 0902 C1 'why'"
                                            "0008 0903 C1 'how'  0005 0901 C5"));
}

TEST_F(ErrorTable, GrowsAndShrinks) {
  const std::string tooLong(300, 'x');
  for (int i = 0; i < 5000; ++i) table.add(KOVDocumentID("many"), "why", tooLong.c_str());
  EXPECT_EQ(append("a"), 5001);
  EXPECT_EQ(append("b"), 5002);

  std::uint32_t remaining = 0;
  // The text was cut to 255, the most that its length byte can say. One entry removes all 5000
  // equal ones, while the second removes nothing, since its reason differs.
  table.deleteEntries({{"many", "why", tooLong.substr(0, 255)}, {"a", "other", "how"}}, remaining);
  EXPECT_EQ(remaining, 2);
  EXPECT_THAT(ids(), ElementsAre("a", "b"));

  table.deleteAll();
  // Deleting from an empty table is allowed, and an empty table has no file.
  table.deleteAll();
  EXPECT_THAT(ids(), IsEmpty());
  EXPECT_THAT(filesIn(data.path()), IsEmpty());
}

TEST_F(ErrorTable, AnUnfinishedAppendIsIgnoredAndDamageIsReported) {
  append("a");
  {
    const FileFaults failing(os::FileOperation::Sync, "orndocer.dat");
    EXPECT_RAISES(append("never counted"), 1003);
  }
  // The count is 2 and not 3: the failed entry is neither in the table nor waiting to be written
  // with this one.
  EXPECT_EQ(append("b"), 2);
  EXPECT_THAT(ids(), ElementsAre("a", "b"));

  // One byte each of the name, the count (8 to 11), the length (12 to 19) and the first entry. The
  // file is put right after each, so every damage is met alone.
  for (const std::size_t offset : {0, 11, 19, 20}) {
    const Bytes whole = readFile(data / "orndocer.dat");
    Bytes damaged = whole;
    damaged[offset] ^= 0x40;
    writeFile(data / "orndocer.dat", damaged);
    EXPECT_RAISES(ids(), 1002) << offset;
    writeFile(data / "orndocer.dat", whole);
  }
}

}  // namespace
}  // namespace orn::test
