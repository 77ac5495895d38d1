// "GETL" and "PURQ".
#include "code/eheaders/query_records.h"
#include "code/eheaders/session_data.h"
#include "tests/engine/signed_on_engine.h"

namespace orn::test {
namespace {

class ResultPaging : public SignedOnEngine {
 protected:
  // Both ends are included, and a first above last gives an empty list, as addQuery(0) needs. The
  // third field keeps only the low byte of k: 250 stays 250, 300 becomes 44.
  static std::vector<ResultEntry> entries(std::uint32_t first, std::uint32_t last) {
    std::vector<ResultEntry> list;
    for (std::uint32_t k = first; k <= last; ++k) {
      list.push_back({k, k * 1000, static_cast<std::uint8_t>(k)});
    }
    return list;
  }
  // The number is counted up before the store, so the first call in a session makes query 1.
  void addQuery(std::uint32_t count) {
    const ResultSummary summary{{1, 2, 3, 4, 5, 6, 7, 8}, 0xCAFE};
    ASSERT_TRUE(storeQueryResult(scb, ++scb.session->currentQuery, summary, entries(1, count)));
  }
  std::vector<ResultEntry> page() const {
    const ResultPage reply(area);
    std::vector<ResultEntry> list;
    for (std::uint32_t i = 0; i < reply.count(); ++i) list.push_back(reply[i]);
    return list;
  }
  bool exists(std::uint16_t query, std::string_view item, std::uint16_t block = 0) {
    StorageBlock record;
    return sdmget(scb, SessionKey::block(query, item, block), record).ok();
  }
};

TEST_F(ResultPaging, TheReplyHasItsFieldsWhereTheyBelong) {
  addQuery(0);
  addQuery(300);
  ASSERT_EQ(send("GETL", "* C 250-251"), "0");
  EXPECT_TRUE(scb.session->queryState.optionC);
  EXPECT_EQ(area.replyLength(), 52 + 24);
  // Numbers lie low byte first: 0200 is query 2, 2C010000 the 300 entries stored, 02000000 the two
  // returned. An entry takes 12 bytes; 90D00300 is 250 * 1000.
  EXPECT_EQ(copyOf(area.bytes().subspan(72, 48)),
            hex("'  ' 0200 0102030405060708 FECA0000 2C010000 02000000"
                "FA000000 90D00300 FA '   ' FB000000 78D40300 FB '   '"));

  // Block 2 begins with entry 251, so the range 250-251 crosses a block boundary. Its 3032 bytes
  // are 32 + 250 * 12, the full size, though only 50 entries are left for it.
  StorageBlock block;
  sdmget(scb, SessionKey::block(2, "QURYDOCL", 2), block);
  EXPECT_EQ(block.size(), 3032);
  EXPECT_EQ(loadLE<std::uint32_t>(block.bytes(), 32), 251);

  for (const char* nothing : {"1", "2 301"}) {
    EXPECT_EQ(send("GETL", nothing), "0");
    EXPECT_EQ(area.replyLength(), 52);
    EXPECT_TRUE(page().empty());
  }
}

TEST_F(ResultPaging, ALongListGoesOnUntilAnotherRequestComes) {
  addQuery(3000);
  EXPECT_EQ(send("GETL", "1"), "4");
  EXPECT_TRUE(area.hasMore());
  EXPECT_EQ(page(), entries(1, 2705));
  EXPECT_EQ(send("GETL", "1 2"), "4");
  EXPECT_EQ(page(), entries(2, 2706));
  // Without parameters GETL goes on behind the last entry sent, here 2706. A full page has 2705
  // entries, 52 + 2705 * 12 = 32512 bytes.
  EXPECT_EQ(send("GETL"), "0");
  EXPECT_FALSE(area.hasMore());
  EXPECT_EQ(page(), entries(2707, 3000));
  EXPECT_EQ(ResultPage(area).totalEntries(), 3000);
  for (int more = 0; more < 2; ++more) {
    EXPECT_EQ(send("GETL"), "0") << "past the last page, again";
    EXPECT_FALSE(area.hasMore());
    EXPECT_EQ(area.replyLength(), 52);
    EXPECT_TRUE(page().empty());
  }

  // Even a refused PURQ ends the continuation: the bare GETL after it has no list to go on with,
  // although the page before announced more.
  EXPECT_EQ(send("GETL", "1"), "4");
  EXPECT_EQ(send("PURQ"), "8 RA002");
  EXPECT_EQ(send("GETL"), "8 RA002");
}

TEST_F(ResultPaging, AListLargerThanItsPoolComesBackWhole) {
  addQuery(60'000);
  EXPECT_EQ(workFiles().size(), 1);
  std::vector<ResultEntry> all;
  for (send("GETL", "1");; send("GETL")) {
    for (const ResultEntry& entry : page()) all.push_back(entry);
    if (!area.hasMore()) break;
  }
  EXPECT_TRUE(all == entries(1, 60'000));
}

TEST_F(ResultPaging, BadArgumentsHaveTheirMessages) {
  EXPECT_EQ(send("GETL", "*"), "8 RA001");
  addQuery(20);
  // Query 2 now has a number but no result, unlike query 3, which lies beyond the current number:
  // GETL answers RA024 for the one and RA004 for the other.
  scb.session->currentQuery = 2;
  const char* cases[][3] = {
      {"GETL", "X", "8 RA003"},      {"GETL", "3", "8 RA004"},     {"GETL", "2", "8 RA024"},
      {"GETL", "1 0", "8 RA025"},    {"GETL", "1 C X", "8 RA025"}, {"GETL", "1 3-", "8 RA026"},
      {"GETL", "1 10-5", "8 RA027"}, {"PURQ", "0", "8 RA004"},     {"PURQ", "X", "8 RA032"},
      {"PURQ", "2-1", "20 RA033"},   {"PURQ", "0-1", "20 RA033"},  {"PURQ", "3-4", "20 RA033"},
      {"PURQ", "1 *", "8 RA032"},    {"PURQ", "1 3", "20 RA033"},
  };
  for (const auto& c : cases) EXPECT_EQ(send(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST_F(ResultPaging, MissingRecordsEndAbnormally) {
  addQuery(300);
  TraceRecorder trace(scb);
  const auto failure = [&] {
    const std::string id = abendOf([&] { send("GETL", "1"); });
    return id + " " + trace.lastErrorData;
  };
  // A length of 12 compares the whole key, block number included, so only block 2 goes. The next
  // release, without a length, takes the other blocks too, and the close takes the pool.
  sdmrel(scb, SessionKey::block(1, "QURYDOCL", 2), 12);
  EXPECT_EQ(failure(), "RA099 06.08");
  sdmrel(scb, SessionKey::block(1, "QURYDOCL"));
  EXPECT_EQ(failure(), "RA099 06.90");
  sdmclose(scb, "KOVSDQ01");
  EXPECT_EQ(failure(), "RA099 06.07");
}

TEST_F(ResultPaging, APurgeThatReachesTheLatestQueryWindsTheNumbersBack) {
  for (int i = 0; i < 5; ++i) addQuery(300);
  EXPECT_EQ(send("PURQ", "3"), "0");
  EXPECT_EQ(scb.session->currentQuery, 5);
  // The range stops at query 5, the second number in the inserts, and passes over query 3, which
  // is already gone. The current number falls to 1, the last query left.
  EXPECT_EQ(send("PURQ", "2-9"), "4 RA031");
  EXPECT_EQ(area.firstInserts(), "9,5             ");
  EXPECT_EQ(scb.session->currentQuery, 1);
  for (std::uint16_t query = 1; query <= 5; ++query) {
    EXPECT_EQ(exists(query, "QURESULT"), query == 1);
    EXPECT_EQ(exists(query, "QURYDOCL", 2), query == 1);
  }

  QueryState& state = scb.session->queryState;
  state.queryInProgress = true;
  // The bytes are all 9 before the key goes over the front. Labels from addQuery begin with 1 and
  // query 2 is stored with an empty summary, so a 9 can come only from here.
  state.resultHeader.assign(56, 9);
  SessionKey::block(2, "QURESULT").writeHeader(state.resultHeader);
  ASSERT_TRUE(storeQueryResult(scb, 2, {}, {}));
  EXPECT_EQ(send("GETL", "*"), "0");
  EXPECT_EQ(ResultPage(area).summary().label[0], 9) << "the kept header is preferred";
  EXPECT_EQ(send("PURQ", "*"), "0");
  EXPECT_FALSE(state.queryInProgress);
  EXPECT_TRUE(state.resultHeader.empty());
  EXPECT_EQ(scb.session->currentQuery, 1);
}

TEST_F(ResultPaging, LeavingReleasesEveryQueryWhateverItemsItLacks) {
  for (int i = 0; i < 3; ++i) addQuery(10);
  EXPECT_EQ(send("PURQ", "3"), "0");  // closes the pool of an item that leaving releases
  EXPECT_EQ(send("LEAV", "OTHER"), "8 AC282");
  EXPECT_TRUE(exists(2, "QURYDOCL"));
  EXPECT_EQ(send("LEAV", " NEWS"), "0");
  EXPECT_FALSE(exists(1, "QURYDOCL") || exists(2, "QURYDOCL"));
  EXPECT_EQ(scb.session->currentQuery, 0);
}

}  // namespace
}  // namespace orn::test
