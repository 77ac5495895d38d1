// The search command on a real instance: the choice of module, the session, and the reply.
#include "code/headers/search/search_command.h"

#include "code/headers/admin/update_controller.h"
#include "platform/services/buffer.h"
#include "tests/search/query_text.h"
#include "tests/search/scripted_module.h"
#include "tests/support/instance.h"
#include "tests/support/query_items.h"

namespace orn::test {
namespace {

// Runs the search command against a test instance with two scripted index modules. The search
// helpers pack an index name and query items into command data, execute the command and keep the
// reply. Tests then compare the return code or error, the reply bytes, and the script's record of
// what the module was asked to do. An index must be created and go through an update before it can
// be searched, and several indexes are reached through the master name with a scope.
const std::string kMaster = "$$MSTR$$";
const std::string kAttributes = " ccsid=100 lang=6011 ";
const std::string kQuery = kAttributes + "arg{ text=a }";

// An index scope with one index for each character.
std::string scopeOf(std::string_view names) {
  std::string items = "indexes{";
  for (const char name : names) items += std::string(" index{ name=") + name + " }";
  return items + " }";
}

// An index that was not searched has no counts, only name and status, and adds nothing to the
// total. The status is in hex, so 113 is "0071" and 1036 is "040C". The fixed length 0006 allows
// names of one character only.
Bytes statusReply(const std::string& index, const std::string& status) {
  return hex("0005 0032 E2  0005 0805 E2  0006 003C C1 '" + index + "'  0007 080F C1" + status +
             "0005 0805 C5  0005 0032 C5  0005 080D E2  0009 0804 C1 00000000  0005 080D C5");
}

class SearchCommand : public testing::Test {
 protected:
  void createSearchable(std::string_view name, KOVIndexType type = 1, std::uint16_t flags = 0) {
    KOVIndexInfo info = instance_.infoFor(name, type);
    info.set_indexFlags(flags);
    instance_.createIndex(info);
    const auto index = instance_.open(name);
    KOVUpdateCtr& update = index->get_updateController();
    update.start();
    // Without this update run an index stays unsearchable; the index E in the tests below is
    // merely created and answers with status 1036.
    update.set_documentCounts(1, 0);
    update.stop();
  }

  void createSuspended(std::string_view name) {
    // The index is made searchable first, so that a status of 113 can come from the suspension
    // alone.
    createSearchable(name);
    const auto index = instance_.open(name);
    // Must live until suspend has returned, as its effect is tied to its lifetime.
    const ShortPauses shortPauses;
    index->suspend();
  }

  int search(const std::string& index, const std::string& items, KOVBuffer& out) {
    KOVNormalBuffer in(searchCommandData(index, items));
    return KOVCmdSearch(instance_.environment(), block_, 1).Execute(in, out);
  }

  int search(const std::string& index, const std::string& items = kQuery) {
    KOVNormalBuffer out;
    const int returnCode = search(index, items, out);
    // Not reached when the command raises an error, so reply_ then still holds the bytes of the
    // search before.
    reply_ = copyOf(out.getSegment());
    return returnCode;
  }

  // What the module was asked to build for a search of these indexes, or the error.
  std::string builtFor(std::string_view names, const std::string& query = kQuery) {
    return outcomeOf([&] {
      // Under the master name the return code is 0 even if an index has a bad status; errors that
      // are raised come back as text instead.
      EXPECT_EQ(search(kMaster, scopeOf(names) + query), 0);
      return script_.builtFor;
    });
  }

  // The script comes before the modules and these before the instance, since each is handed to the
  // next by reference or pointer and members are destroyed in reverse order.
  SearchScript script_;
  ScriptedModule word_{"word", script_};
  ScriptedModule ngram_{"ngram", script_};
  TestInstance instance_{{}, {&word_, &ngram_}};
  ComABlockS* const block_ = reinterpret_cast<ComABlockS*>(this);  // passed on, never looked at
  Bytes reply_;
};

TEST_F(SearchCommand, AnswersWithoutHits) {
  createSearchable("A", kDualIndex);
  EXPECT_EQ(search("A"), 0);
  EXPECT_EQ(reply_, hex("0005 0032 E2  0005 0805 E2  0006 003C C1 'A'  0007 080F C1 0000"
                        "0009 0806 C1 00000000  0009 0803 C1 00000000  0005 0805 C5  0005 0032 C5"
                        "0005 080D E2  0009 0804 C1 00000000  0005 080D C5"));
  EXPECT_EQ(script_.builtFor, "word type=2 mode=0 A:0");
  // With no hits there are no slices to fetch, so "done" is missing too, but the session is still
  // ended.
  EXPECT_EQ(script_.calls, "start search end");
  EXPECT_EQ(script_.block, block_);
  EXPECT_TRUE(script_.conditions.given && script_.conditions.deliverDocuments);
  EXPECT_EQ(script_.conditions.commandFlag, 0);

  search("A", "ranked" + kQuery);
  EXPECT_EQ(script_.builtFor, "word type=2 mode=1 A:0");
  EXPECT_EQ(script_.conditions.commandFlag, 1);
}

TEST_F(SearchCommand, DeliversHitsInSlicesOfAHundred) {
  createSearchable("A");
  script_.hitCount = 250;
  // Asking for the frequency list is enough to create it, which puts the empty group 080C near the
  // end of the reply.
  script_.afterSearch = [](KOVSRL& list) { list.get_pDocFreqList(); };
  EXPECT_EQ(search("A"), 0);
  EXPECT_EQ(script_.calls, "start search 1-100 101-200 201-250 done end");

  Bytes expected =
      hex("0005 0032 E2  0005 0805 E2  0006 003C C1 'A'  0007 080F C1 0000"
          "0009 0806 C1 000001F4  0009 0803 C1 000000FA  0005 0A01 C1  0005 0807 E2");
  for (std::uint32_t number = 1; number <= 250; ++number) {
    const std::string id = std::to_string(number);
    // The length covers five bytes of head and the id, so the document "250" gives 8.
    appendBE<std::uint16_t>(expected, 5 + id.size());
    appendBytes(expected, hex("006A C1 '" + id + "'  0009 0808 C1"));
    appendBE<std::uint32_t>(expected, number);
    // A full slice closes the document group and opens a new one, here after 100 and 200. The last
    // group is closed once below, as 250 is no multiple of 100.
    if (number % 100 == 0) appendBytes(expected, hex("0005 0807 C5  0005 0807 E2"));
  }
  appendBytes(expected, hex("0005 0807 C5  0009 0803 C1 000000FA  0005 080C E2  0005 080C C5"
                            "0005 0805 C5  0005 0032 C5"
                            "0005 080D E2  0009 0804 C1 000000FA  0005 0A02 C1  0005 080D C5"));
  EXPECT_EQ(reply_, expected);

  // Exactly one full slice must not be followed by an empty second one.
  script_.hitCount = 100;
  search("A");
  EXPECT_EQ(script_.calls, "start search 1-100 done end");
}

TEST_F(SearchCommand, ReportsTheStatusOfAnIndexThatCannotBeSearched) {
  createSuspended("S");
  instance_.createIndex("E");
  // Type 1 would refuse this query with 439. The status comes back instead, so the query is not
  // checked against an index that cannot be searched.
  const std::string neverChecked = kAttributes + "arg{ inflect text=a }";

  EXPECT_EQ(search("S", neverChecked), 113);
  EXPECT_EQ(reply_, statusReply("S", "0071"));
  EXPECT_EQ(search("E"), 1036);
  EXPECT_EQ(reply_, statusReply("E", "040C"));
  // The same index under the master name gives the same reply, but the status no longer becomes
  // the return code.
  EXPECT_EQ(search(kMaster, scopeOf("S") + neverChecked), 0);
  EXPECT_EQ(reply_, statusReply("S", "0071"));
  EXPECT_EQ(script_.builtFor, "");
}

// A client that goes away in the middle of the reply.
class BreakingBuffer : public KOVBuffer {
 public:
  void Put(const char* data, std::size_t length) override {
    // Tested before writing, so the call that crosses 100 bytes still succeeds and the next one
    // fails, in the middle of the first slice.
    if (cursor() > 100) raise(Error::SendFailed);
    KOVBuffer::Put(data, length);
  }
};

TEST_F(SearchCommand, EndsEverySessionThatRanAndNoOther) {
  createSearchable("A");
  script_.hitCount = 250;
  BreakingBuffer breaking;
  EXPECT_RAISES(search("A", kQuery, breaking), 207);
  // The failure cuts off the remaining slices and "done", but "end" must still come, or the module
  // would keep the session open.
  EXPECT_EQ(script_.calls, "start search 1-100 end");

  const auto setStatus = [](KOVSRL& list) { list.setStatus(12); };
  const auto fail = [](KOVSRL&) { raise(Error::FileOpen); };
  // A status set by the search replaces the whole result: no slice is fetched despite 250 hits,
  // and the reply has the short status form.
  script_.afterSearch = setStatus;
  EXPECT_EQ(search("A"), 12);
  EXPECT_EQ(reply_, statusReply("A", "000C"));
  EXPECT_EQ(script_.calls, "start search end");

  script_.afterSearch = fail;
  EXPECT_RAISES(search("A"), 1000);
  EXPECT_EQ(script_.calls, "start search end");

  // A session that did not start properly is neither searched nor ended, whether the start sets a
  // status or raises an error. The failing afterSearch is still in place but is not reached.
  script_.afterStart = setStatus;
  EXPECT_EQ(search("A"), 12);
  EXPECT_EQ(script_.calls, "start");

  script_.afterStart = fail;
  EXPECT_RAISES(search("A"), 1000);
  EXPECT_EQ(script_.calls, "start");
}

TEST_F(SearchCommand, TellsTheMasterNameFromOthers) {
  createSearchable("A");
  createSearchable("B");
  const std::string both = scopeOf("AB") + kQuery;
  // A trailing zero byte, or FF bytes that fill the name up to eight as in the next line, do not
  // count as part of the name.
  EXPECT_EQ(search(kMaster + '\0', both), 0);
  EXPECT_EQ(search("A\xFF\xFF\xFF\xFF\xFF\xFF\xFF"), 0);
  // A scope is accepted under the master name alone. In turn the master name without a scope gives
  // 1013.
  EXPECT_RAISES(search("A", both), 454);
  EXPECT_RAISES(search("$$MS", both), 454);
  EXPECT_RAISES(search("", both), 454);
  EXPECT_RAISES(search(kMaster), 1013);
  EXPECT_RAISES(search("C"), 1017);
  EXPECT_RAISES(search(""), 1017);
  EXPECT_RAISES(search("123456789"), 116);
  // One unknown index makes the whole search fail, although A could be searched.
  EXPECT_RAISES(search(kMaster, scopeOf("AC") + kQuery), 1017);
}

TEST_F(SearchCommand, AnswersForSeveralIndexesAtOnce) {
  instance_.createIndex("E");
  createSearchable("A");
  script_.hitCount = 1;
  // The reply keeps the order of the scope, so E comes first. It has no counts and no item 0A01,
  // and the total counts the one document of A.
  EXPECT_EQ(search(kMaster, scopeOf("EA") + kQuery), 0);
  EXPECT_EQ(reply_, hex("0005 0032 E2"
                        "  0005 0805 E2  0006 003C C1 'E'  0007 080F C1 040C  0005 0805 C5"
                        "  0005 0805 E2  0006 003C C1 'A'  0007 080F C1 0000"
                        "    0009 0806 C1 00000002  0009 0803 C1 00000001  0005 0A01 C1"
                        "    0005 0807 E2  0006 006A C1 '1'  0009 0808 C1 00000001  0005 0807 C5"
                        "    0009 0803 C1 00000001"
                        "  0005 0805 C5"
                        "0005 0032 C5"
                        "0005 080D E2  0009 0804 C1 00000001  0005 0A02 C1  0005 080D C5"));
  EXPECT_EQ(script_.block, block_);
  EXPECT_TRUE(script_.conditions.deliverDocuments);
}

TEST_F(SearchCommand, MergesIndexTypesAndChoosesTheirModule) {
  for (KOVIndexType type = 1; type <= 7; ++type) createSearchable(std::to_string(type), type);
  createSuspended("S");
  instance_.createIndex("E", kNgramIndex);

  // The common word type of each pair; 'n' for the n-gram module, '-' for error 427.
  const std::string_view pairs[] = {"1--1---", "-23----", "-33----", "1--4---",
                                    "----nn-", "----nn-", "------7"};
  for (char first = '1'; first <= '7'; ++first) {
    for (char second = '1'; second <= '7'; ++second) {
      // The first type picks the row and the second the column: types 1 and 4 find '1' in the
      // first row, so the module is asked for type 1.
      const char common = pairs[first - '1'][second - '1'];
      const std::string module =
          common == 'n' ? "ngram type=1" : std::string("word type=") + common;
      const std::string built = module + " mode=0 " + first + ":0 " + second + ":0";
      EXPECT_EQ(builtFor(std::string{first, second}), common == '-' ? "427" : built);
    }
  }
  // The suspended index S has type 1, which does not go with 2 or 3. It is passed on with its
  // status but has no say in the common type, and E below does not force the n-gram module either.
  EXPECT_EQ(builtFor("2S3"), "word type=3 mode=0 2:0 S:113 3:0");
  EXPECT_EQ(builtFor("E7"), "word type=7 mode=0 E:1036 7:0");
  // With no usable index left there is no type to merge, and the word module is asked for type 3.
  EXPECT_EQ(builtFor("ES"), "word type=3 mode=0 E:1036 S:113");

  const std::string caseMatters = kAttributes + "arg{ csens text=a }";
  // The order of the scope matters for the check of the terms: with 5 first csens is refused, with
  // 6 first it passes, although both pairs use the same module and type.
  EXPECT_EQ(builtFor("56", caseMatters), "439 CSENS,KOV_VRD");
  EXPECT_EQ(builtFor("65", caseMatters), "ngram type=1 mode=0 6:0 5:0");
  EXPECT_EQ(builtFor("ES", caseMatters), "439 CSENS,KOV_PREC");

  // Leaves the second module out, so an index of type 5, which needs it, can no longer be served.
  registerIndexModules({&word_, nullptr});
  EXPECT_RAISES(search("5"), 1106);
}

TEST_F(SearchCommand, AllowsSectionsOnlyWhenEveryUsableIndexHasAModel) {
  createSearchable("M", kLinguisticIndex, kDocumentModelFlag);
  createSearchable("P");
  instance_.createIndex("E");
  const std::string query = kAttributes + "model=m sections{ section=s } arg{ text=a }";
  // E has no document model but is not usable, so the model of M is enough.
  EXPECT_EQ(builtFor("ME", query), "word type=1 mode=0 M:0 E:1036");
  // One usable index without a model is enough to refuse sections, wherever it stands. In "EE"
  // there is no usable index to supply a model, which is refused as well.
  for (const char* names : {"P", "MP", "PM", "EE"}) EXPECT_EQ(builtFor(names, query), "446");
}

TEST_F(SearchCommand, AQueryCanAlsoFillListsInOneCall) {
  createSearchable("A");
  instance_.createIndex("E");
  script_.hitCount = 2;
  KOVQZEnvironment& environment = instance_.environment();
  KOVQuery query(environment);
  KOVSRL list(environment);
  KOVListOfSRLs lists;
  // A query without a scope has nothing to search and refuses with 415.
  EXPECT_RAISES(query.search(list, 0), 415);
  EXPECT_RAISES(query.add(KOVTokenType::FreeText), 116);

  query.add(KOVDocIDScopeEntry(KOVIndexID("E")));
  query.search(lists, 0);
  query.search(list, 0);
  EXPECT_EQ(list.status(), 1036);

  // Without this the scope would hold both E and A, and a single list takes the result of one
  // index only, as the error 454 below shows.
  query.clearScope();
  query.add(KOVDocIDScopeEntry(KOVIndexID("A")));
  query.search(list, 0);
  EXPECT_EQ(list.getNumberOfDocuments(), 2U);
  // Unlike the search command, a direct call passes on conditions that are not marked as given.
  EXPECT_FALSE(script_.conditions.given);

  query.add(KOVDocIDScopeEntry(KOVIndexID("A")));
  EXPECT_RAISES(query.search(list, 0), 454);
  query.search(lists, 1);
  // The index A stands in the scope twice and is searched twice, so its two hits count as 2 + 2.
  EXPECT_EQ(lists.getDocumentCount(), 4U);
}

}  // namespace
}  // namespace orn::test
