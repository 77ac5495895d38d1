// What random queries do not reach: refusals, several indexes, limits, and what a reply explains.
#include <gmock/gmock.h>

#include "tests/modules/searched_instance.h"

namespace orn::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Ids = std::vector<std::string>;

// The blanks at both ends let it be joined to other items on either side.
const std::string kEnglishUtf8 = " ccsid=1208 lang=6011 ";

// GoogleTest makes a new fixture for each test, and with it a new instance, so the tests can reuse
// index names such as "I".
class Search : public testing::Test {
 protected:
  // The documents go in with a single update, in the order of their ids as the map sorts them.
  // Tests that need several runs call put() and update() themselves afterwards.
  void build(const std::string& name, KOVIndexType type,
             const std::map<std::string, std::string>& documents, bool hasModel = false) {
    instance_.createIndex(name, type, hasModel);
    for (const auto& [id, text] : documents) instance_.put(name, id, text);
    instance_.update(name);
  }

  Answer search(const std::string& index, const std::string& expression) {
    return instance_.search(index, kEnglishUtf8 + expression);
  }

  // Keeps the order of the reply, so the expectations on its result check the order of the hits as
  // well as their ids. A failed search is reported with its expression.
  Ids found(const std::string& index, const std::string& expression) {
    const Answer answer = search(index, expression);
    EXPECT_EQ(answer.code, 0) << expression;
    Ids ids;
    for (const FoundDocument& document : answer.only().documents) ids.push_back(document.id);
    return ids;
  }

  // One index of each type, named by "T" and its number, with the same documents.
  void buildEach(std::initializer_list<KOVIndexType> types,
                 const std::map<std::string, std::string>& documents) {
    for (const KOVIndexType type : types) build("T" + std::to_string(type), type, documents);
  }

  // Each case is the text of one argument, and what it finds in one index.
  struct Finding {
    std::string index;
    std::string term;
    Ids ids;
  };
  void expectFindings(std::initializer_list<Finding> cases) {
    for (const Finding& c : cases) {
      EXPECT_EQ(found(c.index, "arg{ " + c.term + " }"), c.ids) << c.index << ": " << c.term;
    }
  }

  SearchedInstance instance_;
};

TEST_F(Search, RefusesWhatAModuleDoesNotDo) {
  // The indexes have the model because the last case names it and one of its sections.
  for (const KOVIndexType type : {1, 4, 5, 7}) {
    build("T" + std::to_string(type), type, {{"d", "cat"}}, true);
  }
  const struct {
    std::string index;
    std::string expression;
    std::string feature;
  } cases[] = {
      {"T1", "arg{ feature=1 text=cat }", "FEATURE"},
      {"T1", "free{ feature=1 words=cat }", "FEATURE"},
      {"T1", "arg{ kind=2 text=cat }", "KIND"},
      {"T1", "arg{ kind=7 text=cat }", "KIND"},
      {"T1", "arg{ kind=8 text=cat }", "KIND"},
      {"T4", "arg{ kind=3 text=cat }", "KIND"},
      {"T7", "arg{ kind=1 text=cat }", "KIND"},
      {"T1", "arg{ subt text=cat }", "SUBT"},
      {"T1", "arg{ text=cat } or arg{ separator text=cat }", "SEPARATOR"},
      {"T1", "arg{ thes=broader text=cat }", "THESAURUS with a second text"},
      {"T5", "arg{ kind=1 text=cat }", "KIND"},
      {"T5", "arg{ level=3 text=cat }", "LEVEL"},
      {"T5", "arg{ lang=11438 restricted text=cat }", "RESTRICTED"},
      {"T5", "arg{ estem text=cat }", "ESTEM"},
      {"T5", "arg{ any=* text=c* }", "MASK"},
      {"T5", "arg{ thes= text=cat }", "THESAURUS"},
      {"T5", "document{ arg{ text=c } arg{ text=t } }", "PROXIMITY"},
      {"T5", "model=article sections{ section=title } not arg{ text=cat }", "SECTIONS"},
  };
  for (const auto& c : cases) {
    const Answer answer = search(c.index, c.expression);
    EXPECT_EQ(answer.code, 439) << c.expression;
    // The reply must carry exactly one insert, the name of the refused feature.
    EXPECT_THAT(answer.inserts, ElementsAre(c.feature)) << c.expression;
  }
}

TEST_F(Search, TheMasterFormSearchesEachUsableIndexAndReportsTheOthers) {
  build("DUAL", kDualIndex, {{"one", "Cats"}, {"two", "cat"}});
  build("EXACT", kPreciseIndex, {{"three", "Cats and Cats"}, {"four", "Cats"}});
  // Created but never updated, so it has nothing to search. The reply gives it status 1036 in its
  // own place and still answers for the indexes before and after it.
  instance_.createIndex("UNBUILT", kPreciseIndex);
  const Answer answer = instance_.search(
      "$$MSTR$$",
      "indexes{ index{ name=DUAL } index{ name=UNBUILT } index{ name=EXACT doc=three } } ranked" +
          kEnglishUtf8 + "arg{ text=Cats }");
  ASSERT_EQ(answer.indexes.size(), 3);
  // Beside a precise index, a dual one is searched as one.
  ASSERT_EQ(answer.indexes[0].matches, 1);
  EXPECT_EQ(answer.indexes[0].documents[0].id, "one");
  EXPECT_EQ(answer.indexes[0].documents[0].termFrequencies.at(1), 1);
  EXPECT_EQ(answer.indexes[1].status, 1036);
  ASSERT_EQ(answer.indexes[2].matches, 1);
  // The scope doc=three keeps "four" out although it has the word too. The frequency is 2 because
  // "Cats" stands twice in the document.
  EXPECT_EQ(answer.indexes[2].documents[0].termFrequencies.at(1), 2);
}

TEST_F(Search, CaseCannotMatterOnAnIndexThatDoesNotKeepIt) {
  build("CASE", kCaseNgramIndex, {{"d", "Cat"}});
  build("FOLDED", kNgramIndex, {{"d", "Cat"}});
  const Answer answer =
      instance_.search("$$MSTR$$", "indexes{ index{ name=CASE } index{ name=FOLDED } }" +
                                       kEnglishUtf8 + "arg{ csens text=Cat }");
  // The refusal is the code of the whole reply. It is not the status of one index, as it is for an
  // unbuilt one: a single index without case is enough to refuse the request for both.
  EXPECT_EQ(answer.code, 439);
}

TEST_F(Search, AThesaurusShowsWhatItAddedAndStaysInItsDirectory) {
  build("I", kLinguisticIndex, {{"d", "motor vehicles"}});
  // Each line is a group of synonyms, with blanks, line ends and an empty line varied on purpose.
  // "Cars" meets "car" in the first line, which brings in "Automobile". A second step meets
  // "automobiles" in the next group and brings in "motor vehicle", the term that the document has.
  // The group of "van" is never reached.
  instance_.writeThesaurus("cars", "car, Automobile\r\n\nautomobiles ,motor vehicle\nvan, lorry");
  const auto ask = [&](const std::string& thesaurus) {
    return instance_.search("I", thesaurus + kEnglishUtf8 + "arg{ thes= text=Cars }");
  };
  // Without a depth the expansion ends before "motor vehicle", so nothing is found.
  EXPECT_EQ(ask("thesname=cars").only().matches, 0);
  const Answer answer = ask("thesname=cars depth=2");
  EXPECT_EQ(answer.only().matches, 1);
  EXPECT_THAT(answer.expandedTerms, ElementsAre("Automobile", "motor vehicle"));
  // The added terms are shown as the file writes them, but the probes are stems, and a term of two
  // words gives two.
  EXPECT_THAT(answer.probeForms, ElementsAre("car", "automobil", "motor", "vehicl"));

  EXPECT_EQ(ask("thesname=missing").code, 1000);
  // The file "cars" does exist in the directory, so it is the path in the name that is refused,
  // with another code than a missing file gets. Naming no thesaurus gets that same code.
  EXPECT_EQ(ask("thesname=../cars").code, 116);
  EXPECT_EQ(ask("thesname=/etc/passwd").code, 116);
  EXPECT_EQ(ask("").code, 116);
}

TEST_F(Search, MasksAndSoundexFindWholeWordsInAnIndexOfStems) {
  build("I", kLinguisticIndex, {{"a", "Computer"}, {"b", "dying"}, {"c", "company"}});
  // These two arrive in a second update. The first pass below therefore searches words that came
  // in separate runs, and the second pass searches them after a reorganisation, with the same
  // answers expected.
  instance_.put("I", "d", "computes");
  instance_.put("I", "e", "run");
  instance_.update("I");
  // Masks are compared with words as written, not with stems: "dy*" finds "dying", whose stem is
  // "die", and "computers*" finds nothing although its stem is there. In standard Soundex "doing"
  // and "dying" are both D520, whereas "running" is R552 and "run" R500, so document "e" comes by
  // the stem.
  const struct {
    std::string term;
    Ids ids;
  } cases[] = {
      {"any=* text=computer*", {"a", "d"}},  // "computes" comes along with its stem
      {"one=? text=c?mputer", {"a", "d"}},
      {"any=* text=computers*", {}},
      {"any=* text=comp*", {"a", "c", "d"}},
      {"any=* text=*ing", {"b"}},
      {"any=* text=dy*", {"b"}},
      {"soundex text=doing", {"b"}},
      {"soundex text=running", {"e"}},  // never less than the plain term finds
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases) EXPECT_EQ(found("I", "arg{ " + c.term + " }"), c.ids) << c.term;
    instance_.reorganise("I");
  }

  // A word is forgotten together with its stem.
  instance_.remove("I", "b");
  instance_.update("I");
  instance_.reorganise("I");
  // "dies" has the stem "die" as "dying" had. If "dying" were still listed under that stem, the
  // search for "*ing" would now find this document.
  instance_.put("I", "f", "dies");
  instance_.update("I");
  EXPECT_THAT(found("I", "arg{ any=* text=*ing }"), IsEmpty());
}

// "pars" is written, and is the stem of "parsing", but sounds otherwise. Its own stem is "par".
TEST_F(Search, SoundexFindsWhatSoundsLikeTheTermAndTheTermsOwnForms) {
  const std::map<std::string, std::string> documents = {
      {"a", "The pars of it."}, {"b", "A par value."},
      {"c", "Parsing text."},   {"d", "Persons waiting."},  // sounds like "parsing"
      {"e", "It was parsed."},  // in an index of stems a form of "parsing"
  };
  buildEach({kLinguisticIndex, kPreciseIndex, kInflectionIndex}, documents);
  // In standard Soundex "parsing" and "Persons" are P625, "parsed" P623, "pars" P620 and "par"
  // P600. So "d" comes by sound, and "e" only where stems count: in T1, and in T7 with inflect.
  // For "par", document "b" has the word itself and "a" comes by its stem.
  expectFindings({
      {"T1", "text=parsing", {"c", "e"}},
      {"T1", "soundex text=parsing", {"c", "d", "e"}},
      {"T1", "soundex text=par", {"a", "b"}},
      {"T3", "soundex text=parsing", {"c", "d"}},
      {"T7", "soundex text=parsing", {"c", "d"}},
      {"T7", "inflect soundex text=parsing", {"c", "d", "e"}},
  });
}

// The words of the term and of the documents are coded as the index keeps them: case-folded where
// it folds case, so that "ß" sounds as "ss" and a ligature as its letters.
TEST_F(Search, SoundexCodesWordsAsTheIndexKeepsThem) {
  const std::map<std::string, std::string> documents = {
      {"a", "Stra\u00DFe"}, {"b", "Strasse"}, {"c", "\uFB01le"}, {"d", "file"}};
  buildEach({kLinguisticIndex, kDualIndex, kPreciseIndex, kInflectionIndex}, documents);
  expectFindings({
      {"T1", "soundex text=strase", {"a", "b"}},
      {"T1", "soundex text=file", {"c", "d"}},
      {"T2", "soundex text=strase", {"a", "b"}},
      {"T7", "soundex text=\uFB01le", {"c", "d"}},
      {"T2", "soundex kind=3 text=strase", {"b"}},
      {"T2", "soundex kind=3 text=file", {"d"}},
      {"T3", "soundex text=Stra\u00DFe", {"a"}},
      {"T3", "soundex text=\uFB01le", {"c"}},
  });
}

// "run" itself is in no document, but its other forms are, and "ran" sounds like it.
TEST_F(Search, SoundexWithInflectionsFindsTheFormsOfTheTermsOwnStem) {
  build("I", kInflectionIndex, {{"a", "He runs."}, {"b", "Running late."}, {"c", "Ran away."}});
  // "Ran" does not share the stem "run", so inflection alone leaves "c" out.
  EXPECT_THAT(found("I", "arg{ inflect text=run }"), ElementsAre("a", "b"));
  EXPECT_THAT(found("I", "arg{ inflect soundex text=run }"), ElementsAre("a", "b", "c"));
  // The underscore joins the words of a phrase. Inflection applies inside it, so "he_run" finds
  // "He runs".
  EXPECT_THAT(found("I", "arg{ inflect soundex text=he_run }"), ElementsAre("a"));
}

// A deleted document's words stay in the dictionary until a reorganisation.
TEST_F(Search, OnlyWordsOfLiveDocumentsBringInTheOtherFormsOfTheirStem) {
  build("I", kInflectionIndex,
        {{"a", "The files were compacted."},
         {"b", "Memory compaction runs."},
         {"c", "It compacts."}});
  // The mask matches "compacted" in "a" alone. Its stem "compact" then brings in "compaction" and
  // "compacts".
  EXPECT_THAT(found("I", "arg{ inflect any=* text=*acted }"), ElementsAre("a", "b", "c"));
  instance_.remove("I", "a");
  instance_.update("I");
  // The first pass runs while the dictionary may still hold the deleted document's words, the
  // second after the reorganisation. Neither may let "compacted" lead to the stem that "b" and "c"
  // still share.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_THAT(found("I", "arg{ inflect any=* text=*acted }"), IsEmpty());
    EXPECT_THAT(found("I", "arg{ any=* text=*acted }"), IsEmpty());
    EXPECT_THAT(found("I", "arg{ inflect any=* text=*acts }"), ElementsAre("b", "c"));
    instance_.reorganise("I");
  }
}

TEST_F(Search, AnOverlongWordIsCutAlsoWhenItHasMasks) {
  const std::string word(130, 'q');
  build("I", kLinguisticIndex, {{"d", word + "qs"}});
  // The document's word has 132 letters and the index keeps just its beginning. A pattern left at
  // full length would ask for more letters than were kept, or for the final "s", and find nothing.
  for (const std::string& pattern : {word + "*", "?" + word + "s"}) {
    EXPECT_THAT(found("I", "arg{ one=? any=* text=" + pattern + " }"), ElementsAre("d"));
  }
}

TEST_F(Search, AScopeMayNameIdsThatNoDocumentCanHave) {
  // Four ids have the group "g" before their first backslash. "g1" merely begins with the same
  // letter, so the group scope must count four and not five.
  build("I", kLinguisticIndex,
        {{"g\\b!", "cat"},
         {"g\\b\\x", "cat"},
         {"g\\b1", "cat"},
         {"g\\\u00E9", "cat"},
         {"g1", "cat"}});
  const auto count = [&](const std::string& scope) {
    const Answer answer =
        instance_.search("I", "docs{ " + scope + " }" + kEnglishUtf8 + "arg{ text=cat }");
    EXPECT_EQ(answer.code, 0) << scope;
    // A refused scope counts as 0, so that a reply without an index answer is not read any
    // further.
    return answer.code == 0 ? answer.only().matches : 0;
  };
  for (const std::size_t length : {0, 250, 253}) {
    const std::string id(length, 'a');
    // The made-up id, whether empty or very long, must neither add a match nor hide the three real
    // ones beside it.
    EXPECT_EQ(count("doc=" + id + " doc=g1 doc=g\\b1 doc=g\\b\\x"), 3) << length;
    EXPECT_EQ(count("group=" + id + " group=g"), 4) << length;
  }
}

TEST_F(Search, ADocumentMayHaveMoreFrequenciesThanASegmentHolds) {
  std::string text;
  // The commas separate the words without blanks, so the whole text can also serve as the one
  // value of words= below.
  for (int i = 0; i < 6000; ++i) text += "w" + std::to_string(i) + ",";
  build("I", kLinguisticIndex, {{"d", text}});
  const Answer answer = search("I", "arg{ text=w1 } free{ words=" + text + " }");
  ASSERT_EQ(answer.code, 0);
  // "w1" is asked for twice, as an argument and in the free text, but has one entry among the
  // 6000.
  EXPECT_EQ(answer.only().documents.at(0).termFrequencies.size(), 6000);
}

TEST_F(Search, APhraseRunsThroughASentenceOfAnyLengthButNotPastItsEnd) {
  // The filler sets the number of "red": with 254 words before it, it is word 255 and "fox" word
  // 256, where proximity starts a new sentence. With 65278 before it, "fox" is word 65280, where
  // even a new proximity paragraph starts. The phrase must hold across both borders, whereas a
  // real end of sentence or paragraph at the same place must break it.
  const auto after = [](std::size_t words, const std::string& text) {
    std::string filler;
    for (; words > 0; --words) filler += "x ";
    return filler + text;
  };
  // Word 255 is the last of the first byte's worth, and word 65279 that of 255 such.
  build("I", kLinguisticIndex,
        {{"a", after(254, "red fox")},
         {"b", after(254, "red. Fox")},
         {"c", after(65278, "red fox")},
         {"d", after(65278, "red\n\nfox")}});
  EXPECT_THAT(found("I", "arg{ text=red_fox }"), ElementsAre("a", "c"));
}

TEST_F(Search, ADocumentWithTooManyParagraphsIsLeftOutAndTheRunGoesOn) {
  std::string most;
  // "a" has exactly 65535 paragraphs and is accepted. The further "cat" in "b" begins one more,
  // which is too many.
  for (int i = 0; i < 65535; ++i) most += "cat\n\n";
  build("I", kLinguisticIndex, {{"a", most}, {"b", most + "cat"}, {"c", "dog"}});
  EXPECT_THAT(found("I", "arg{ text=cat }"), ElementsAre("a"));
  // If "b" were known to the index without its words, the negation would find it here.
  EXPECT_THAT(found("I", "not arg{ text=cat }"), ElementsAre("c"));
}

TEST_F(Search, DeliversMoreHitsThanSessionDataHoldsInMemory) {
  std::map<std::string, std::string> documents;
  Ids ids;
  // emplace_back() returns the new id, which serves as the key at once. The ids all have five
  // digits, so the map's order of strings is that of the numbers and agrees with the list.
  for (int i = 10'000; i < 22'000; ++i) documents[ids.emplace_back(std::to_string(i))] = "cat";
  build("I", kLinguisticIndex, documents);
  EXPECT_EQ(found("I", "arg{ text=cat }"), ids);
  EXPECT_EQ(found("I", "free{ words=cat }"), ids);
}

TEST_F(Search, OtherLanguagesAreNotStemmedAndOtherCodePagesAreConverted) {
  instance_.createIndex("I", kLinguisticIndex, false, 4841);
  instance_.put("I", "d", "Caf\u00E9s");
  instance_.update("I");
  // The same word is asked for in code page 850, where one byte stands for the accented letter.
  // The next search leaves off the "s" and finds nothing, which shows that no stem was taken.
  EXPECT_THAT(found("I", "arg{ ccsid=850 lang=4841 text=caf\x82s }"), ElementsAre("d"));
  EXPECT_THAT(found("I", "arg{ lang=4841 text=caf\u00E9 }"), IsEmpty());
  // The mask character is given in the argument's own code page too, so it must be converted along
  // with the text.
  EXPECT_THAT(found("I", "arg{ ccsid=37 any=\x5C text=\x83\x81\x5C }"), ElementsAre("d"));
}

// The server keeps the engine sessions of its searches. One that met a damaged file must not be
// kept with a data set that stays failed: once the file is sound again, so are the answers.
TEST_F(Search, AnswersAgainOnceADamagedIndexIsSound) {
  constexpr int kDocuments = 1500;  // so that the last word's records are not those of the first
  std::map<std::string, std::string> documents;
  for (int i = 0; i < kDocuments; ++i) documents["d" + std::to_string(i)] = "w" + std::to_string(i);
  build("I", kLinguisticIndex, documents);
  // This search has to succeed first, so that a session has already worked with the sound files
  // before they are damaged.
  ASSERT_THAT(found("I", "arg{ text=w0 }"), ElementsAre("d0"));

  const std::string last = std::to_string(kDocuments - 1);
  const std::string query = "arg{ text=w" + last + " }";
  const std::string directory = instance_.dataDirectory("I");
  std::map<std::string, Bytes> sound;
  for (const std::string& name : filesIn(directory)) {
    const bool isDataSet = name.size() == 12 && (name[6] == 'p' || name[6] == 'u');  // orndoxp1.dat
    if (!isDataSet) continue;
    sound[name] = readFile(directory + name);
    // The size stays the same and the content alone is lost. The original is kept in sound, to be
    // written back once the failure has been seen.
    writeFile(directory + name, Bytes(sound[name].size(), 0));
  }
  EXPECT_EQ(search("I", query).code, static_cast<int>(Error::FileRead));
  for (const auto& [name, content] : sound) writeFile(directory + name, content);
  EXPECT_THAT(found("I", query), ElementsAre("d" + last));
}

TEST_F(Search, AnswersFromTheActiveGenerationWhenTheSelectorsComeRound) {
  build("I", kLinguisticIndex, {{"first", "dog"}});
  const auto addAndUpdate = [&](const std::string& id) {
    instance_.put("I", id, "cat");
    instance_.update("I");
  };
  addAndUpdate("a");
  EXPECT_THAT(found("I", "arg{ text=cat }"), ElementsAre("a"));
  addAndUpdate("b");
  addAndUpdate("c");
  // Two updates ran since the last search, which must still answer from the newest state.
  EXPECT_THAT(found("I", "arg{ text=cat }"), ElementsAre("a", "b", "c"));

  for (const char* id : {"first", "a", "b", "c"}) instance_.remove("I", id);
  instance_.update("I");
  // With its last document gone the index answers like one that was never built, even to a
  // negation that would otherwise match everything.
  EXPECT_EQ(search("I", "not arg{ text=cat }").code, 1036);
  addAndUpdate("d");
  instance_.reorganise("I");
  // "!!!" has no word to find, so its negation brings in whatever the index counts as a document.
  // The deleted ones must not come back that way.
  EXPECT_THAT(found("I", "arg{ text=cat } or not arg{ text=!!! }"), ElementsAre("d"));
}

}  // namespace
}  // namespace orn::test
