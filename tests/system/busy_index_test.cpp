// An index whose documents are all replaced, round after round, while it is searched.
#include <gmock/gmock.h>

#include "tests/support/query_items.h"
#include "tests/support/served_instance.h"
#include "tests/system/crowd/holdings.h"

namespace orn::test {
namespace {

constexpr int kDocuments = 200;

class BusyIndex : public testing::Test {
 protected:
  // Every document gets a new number, which an n-gram index never gives again.
  void replaceAll(int round) {
    std::vector<std::pair<std::string, std::string>> documents;
    for (int i = 0; i < kDocuments; ++i) {
      documents.emplace_back(
          "d" + std::to_string(i) + ".txt",
          "document " + std::to_string(i) + " of round " + std::to_string(round) + ".");
    }
    instance.addDocuments("NG", documents);
    instance.run("NG", KOVFCT_UPDATE);
    if (round % 3 == 0) instance.run("NG", KOVFCT_REORG);
  }

  // The ids found, in the order given.
  std::vector<std::string> search(const std::string& text, bool ranked = false) {
    Request request(command::kSearch);
    request.data().putFlag(Item{});
    request.data().putChars(Item::IndexName, "NG");
    request.data().putFlag(Item{});
    request.data().put(asText(queryItems(std::string("most=1000 ") + (ranked ? "ranked " : "") +
                                         "ccsid=100 lang=6011 arg{ text=" + text + " }")));
    const Reply reply = instance.client().connection().exchange(request);
    EXPECT_EQ(reply.code, 0) << text;
    std::vector<std::string> found;
    for (const ReplyItem& item : reply.items()) {
      if (item.codePoint == Item::DocumentId) found.emplace_back(item.body);
    }
    return found;
  }

  // Three kinds, each of which keeps something of its own in the session: a ranked search needs the
  // lengths of the documents.
  void searchAll(int round) {
    EXPECT_EQ(search("document", true).size(), kDocuments) << round;
    EXPECT_EQ(search("of_round_" + std::to_string(round) + ".").size(), kDocuments) << round;
    EXPECT_THAT(search("document_17_"), testing::ElementsAre("d17.txt")) << round;
  }

  ServedInstance instance;
};

// Searches keep their engine sessions, and each of them knows the documents of the index. Those
// must take memory for what the index holds, not for every number it has ever given.
TEST_F(BusyIndex, TheServerHoldsNoMoreForAnIndexThatNeverUsesANumberAgain) {
  {
    // With a heap for each task, sessions that pass from one to the other leave holes in all of
    // them, and those would drown a leak.
    const ScopedVariable oneHeap("MALLOC_ARENA_MAX", "1");
    const ScopedVariable shortPauses("ORN_TIME_SCALE", "0.02");
    instance.stopServer();
    instance.startServer();
  }
  instance.createFileIndex("NG", kNgramIndex);
  const int rounds = longForm() ? 1500 : 12;
  const int warmUp = std::min(rounds, 100);

  long warmedUp = 0;
  for (int round = 1; round <= rounds && !HasFailure(); ++round) {
    replaceAll(round);
    searchAll(round);
    if (round == warmUp) warmedUp = privateKilobytesOf(instance.server().pid());
  }
  const long atEnd = privateKilobytesOf(instance.server().pid());
  std::printf("server memory: %ld kB after %d rounds, %ld kB after %d\n", warmedUp, warmUp, atEnd,
              rounds);
  if (longForm() && kMemoryIsTelling) {
    constexpr long kMostKilobytesGained = 3072;
    EXPECT_LE(atEnd, warmedUp + kMostKilobytesGained);
  }
}

}  // namespace
}  // namespace orn::test
