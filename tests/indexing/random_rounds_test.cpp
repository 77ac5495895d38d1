// Random rounds of every function of an index, beside a plain model of its document numbers.
#include <deque>
#include <random>

#include "tests/indexing/pipeline_fixture.h"

namespace orn::test {
namespace {

// Plays shuffled rounds of updates, reorganisations, clean-ups and clears on a real index and
// repeats each on PlainModel, which predicts the number of every document. enqueue() gives the
// same requests to the index and to the model's queue, and runUpdate() performs them on both, pass
// by pass. After each round check() compares maps, bitmaps and counts with the model. All choices
// come from one seeded generator, so a seed fixes the choices made. Numbers are grouped in spans
// of this size.
constexpr std::uint32_t kSpan = 2048;

class PlainModel {
 public:
  explicit PlainModel(bool keepsNumbers) : keepsNumbers_(keepsNumbers) {}

  void remove(const std::string& id) {
    const auto document = live.extract(id);
    // An id that is not live gives an empty node, so deleting it changes nothing.
    if (document) deleted.insert(document.mapped());
  }
  void add(const std::string& id, bool isCancelled) {
    remove(id);
    live[id] = ++highest_;
    // A cancelled document has still used up its number, which ends among the deleted ones. Its id
    // is not added to the maps, but stays there if an earlier version put it in.
    isCancelled ? remove(id) : (void)mapped.insert(id);
  }

  void endPass() {
    // The first pass into an empty index builds the primary range; every later one leaves an
    // update beside it, even if it only deletes.
    hasUpdate_ = primaryEnd_ != 0;
    if (!hasUpdate_) endPrimaryRangeAfter(highest_);
    // When the last live document goes, the index starts afresh, and the next document gets number
    // 1.
    if (live.empty()) clear();
  }

  void reorganise() {
    if (!hasUpdate_) return;
    // Must come before endPrimaryRangeAfter(), because it needs the old border to tell which
    // documents are in the update range.
    if (!keepsNumbers_) renumber();
    deleted.clear();
    mapped.clear();
    std::uint32_t highest = 0;
    for (const auto& [id, number] : live) {
      mapped.insert(id);
      highest = std::max(highest, number);
    }
    endPrimaryRangeAfter(highest);
    hasUpdate_ = false;
  }

  void clear() { *this = PlainModel(keepsNumbers_); }

  std::uint32_t spans() const { return highest_ / kSpan + 1; }
  std::uint32_t inPrimaryRange() const {
    return std::ranges::count_if(live,
                                 [&](const auto& entry) { return entry.second < primaryEnd_; });
  }

  Documents live;
  Numbers deleted;
  std::set<std::string> mapped;  // the ids in the maps, where deleted ones linger

 private:
  void endPrimaryRangeAfter(std::uint32_t number) {
    // Rounds up to a whole span. After number 3000 the range ends at 4096 and `highest_` becomes
    // 4095, so the next document gets 4096.
    primaryEnd_ = (number / kSpan + 1) * kSpan;
    highest_ = primaryEnd_ - 1;
  }

  // Moves the documents of the update range, in order of number, into the free numbers of the
  // primary range. Those that find no room keep their place within their span, but the spans that
  // still hold any are moved up to follow the primary range without a gap.
  void renumber() {
    std::map<std::uint32_t, std::string> byNumber;
    for (const auto& [id, number] : live) byNumber[number] = id;

    std::uint32_t gap = 0;
    Numbers spansLeft;
    for (const auto& [number, id] : byNumber) {
      if (number < primaryEnd_) continue;
      // Raised before it is tested, so 0 is never given out.
      do ++gap;
      while (gap < primaryEnd_ && byNumber.contains(gap));
      if (gap < primaryEnd_) {
        live[id] = gap;
      } else {
        spansLeft.insert(number / kSpan);
        // With `primaryEnd_` 2048, number 6150 is place 6 of span 3. If that is the first span
        // left over, the document gets 2048 + 0 * 2048 + 6 = 2054.
        live[id] = primaryEnd_ + (spansLeft.size() - 1) * kSpan + number % kSpan;
      }
    }
  }

  bool keepsNumbers_;
  bool hasUpdate_ = false;
  std::uint32_t primaryEnd_ = 0;  // the first number of the update range; 0 for an empty index
  std::uint32_t highest_ = 0;
};

struct Setting {
  KOVIndexType type;
  std::uint32_t seed;
};

class RandomRounds : public PipelineFixture, public testing::WithParamInterface<Setting> {
 protected:
  // mix() casts 0, 1 and 2 to this type, so it needs exactly these three values.
  enum class Request { Add, Cancel, Delete };
  using Batch = std::map<std::string, Request>;
  static constexpr std::uint32_t kIds = 9000;

  RandomRounds() : PipelineFixture(testModules(), "files", GetParam().type) {}

  std::uint32_t below(std::uint32_t limit) { return random() % limit; }
  static std::string idOf(std::uint32_t number) { return "doc" + std::to_string(number % kIds); }

  // The rounds.

  void addMany() {
    Batch batch;
    const std::uint32_t first = below(kIds);
    // At most 4499 ids in a row, fewer than `kIds`, so none occurs twice in the batch even when
    // the numbers wrap round.
    for (std::uint32_t i = 1500 + below(3000); i > 0; --i) {
      batch[idOf(first + i)] = below(300) == 0 ? Request::Cancel : Request::Add;
    }
    enqueue(batch);
    runUpdate(below(2) == 0 ? UINT32_MAX : 900 + below(2000));
  }

  void mix() {
    for (std::uint32_t batches = 1 + below(3); batches > 0; --batches) {
      Batch batch;
      for (std::uint32_t i = 1 + below(80); i > 0; --i) {
        // Half the draws fall on 40 ids, so that the same documents are added, cancelled and
        // deleted again and again.
        batch[idOf(below(2) == 0 ? below(40) : below(kIds))] = static_cast<Request>(below(3));
      }
      enqueue(batch);
    }
    runUpdate(below(2) == 0 ? UINT32_MAX : 150 + below(300));
  }

  void deleteSpan() {
    deleteWhere([span = below(model.spans())](auto n) { return n / kSpan == span; });
  }
  void deleteEverything() {
    deleteWhere([](auto) { return true; });
  }

  void reorganise() {
    index()->forcedReorg();
    model.reorganise();
  }

  void cleanUp() {
    std::erase_if(texts, [&](const auto& document) {
      if (below(20) != 0) return false;
      library.remove(document.first);
      return true;
    });
    index()->forcedCleanUp();
    Batch gone;
    // Goes through the ids in the maps and not the live ones, since a deleted id that lingers
    // there is also looked up in the library.
    for (const std::string& name : model.mapped) {
      if (!texts.contains(name)) gone[name] = Request::Delete;
    }
    queue.assign(gone.begin(), gone.end());
    runUpdate();
  }

  void clear() {
    const auto object = index();
    const ShortPauses shortPauses;
    object->clear();
    // `texts` stays as it is: the index is emptied, not the library.
    model.clear();
  }

  // Too quick for the clock to tell the generations apart.
  void backToBack() {
    for (int run = 0; run < 3; ++run) {
      if (run == 2) reorganise();
      enqueue({{idOf(below(kIds)), Request::Add}});
      runUpdate();
    }
  }

  void check() {
    Generations generations;
    std::uint32_t primaryCount = 0;
    std::uint32_t updateCount = 0;
    const auto administration = state();
    administration->get_currentDB(generations.primary, generations.update);
    administration->get_documentCounts(primaryCount, updateCount);
    EXPECT_EQ(administration->get_qsize(), 0);
    EXPECT_EQ(primaryCount, model.inPrimaryRange());
    EXPECT_EQ(primaryCount + updateCount, model.live.size());

    const auto handle = index();
    const StoredIndex stored(id, handle->getPosition(), generations);
    // Stops here on a difference, as the comparisons below would only repeat it.
    ASSERT_EQ(stored.live, model.live);
    EXPECT_EQ(stored.deleted, model.deleted);
    EXPECT_EQ(stored.liveInPrimaryRange, primaryCount);
    EXPECT_EQ(stored.dex.size(), model.mapped.size());
  }

  std::mt19937 random{GetParam().seed};
  PlainModel model{isNgramIndex(GetParam().type)};

 private:
  void deleteWhere(const std::function<bool(std::uint32_t number)>& isChosen) {
    // Keeps the batch from being empty when no number is chosen, and also tests the deletion of an
    // unknown id.
    Batch batch{{"never indexed", Request::Delete}};
    for (const auto& [name, number] : model.live) {
      if (isChosen(number)) batch[name] = Request::Delete;
    }
    enqueue(batch);
    runUpdate();
  }

  void enqueue(const Batch& batch) {
    // A new request replaces the one still waiting for the same id and goes to the end, as in the
    // real queue.
    std::erase_if(queue, [&](const auto& waiting) { return batch.contains(waiting.first); });
    Requests requests;
    for (const auto& [name, request] : batch) {
      requests.push_back((request == Request::Delete ? "-" : "+") + name);
      queue.emplace_back(name, request);
      if (request == Request::Delete) continue;
      const std::string_view text = request == Request::Add ? "x" : WordlessIndex::kTextToCancel;
      if (std::exchange(texts[name], text) != text) library.put(name, text);
    }
    // The model keeps the batch in id order. Shuffling shows that the index performs it in that
    // order however it was sent.
    std::ranges::shuffle(requests, random);
    schedule(requests);
  }

  void runUpdate(std::uint32_t wordLimit = UINT32_MAX) {
    const auto object = index();
    object->wordLimit = wordLimit;
    // With a limit of 900, 2000 documents of text "x" take passes of 900, 900 and 200, and only
    // the third returns false. A reorganisation may come between passes while requests still wait.
    while (true) {
      const bool cutShort = object->runUpdate();
      ASSERT_EQ(cutShort, modelPass(wordLimit));
      if (!cutShort) return;
      if (below(4) != 0) continue;
      object->forcedReorg();
      model.reorganise();
    }
  }

  bool modelPass(std::uint32_t wordLimit) {
    if (queue.empty()) return false;
    std::uint32_t words = 0;
    // The limit is tested before each request, so the one that reaches it is still performed.
    // Deletions add no words and never use up the limit.
    for (; !queue.empty() && words < wordLimit; queue.pop_front()) {
      const auto& [name, request] = queue.front();
      if (request == Request::Delete) {
        model.remove(name);
      } else {
        model.add(name, request == Request::Cancel);
        words += texts.at(name).size();
      }
    }
    model.endPass();
    // Also true when the last waiting request reaches the limit. The next pass then finds the
    // queue empty and returns false without touching the model.
    return words >= wordLimit;
  }

  std::map<std::string, std::string_view> texts;  // what the library holds
  std::deque<std::pair<std::string, Request>> queue;
};

TEST_P(RandomRounds, LeaveMapsBitmapsAndCountsAsTheModelHasThem) {
  const struct {
    const char* name;
    int times;
    std::function<void()> play;
  } kinds[] = {
      {"add many", 8, [&] { addMany(); }},
      {"mix", 5, [&] { mix(); }},
      {"delete a span", 4, [&] { deleteSpan(); }},
      {"delete everything", 1, [&] { deleteEverything(); }},
      {"reorganise", 6, [&] { reorganise(); }},
      {"clean up", 2, [&] { cleanUp(); }},
      {"clear", 1, [&] { clear(); }},
      {"back to back", 2, [&] { backToBack(); }},
  };
  std::vector<decltype(&kinds[0])> rounds;
  for (const auto& kind : kinds) rounds.insert(rounds.end(), kind.times, &kind);
  std::ranges::shuffle(rounds, random);

  std::string history;
  std::uint32_t mostSpans = 0;
  for (const auto* round : rounds) {
    // The trace names all rounds so far, so a failure shows the way that led to it.
    SCOPED_TRACE(history += std::string(round->name) + "; ");
    ASSERT_NO_FATAL_FAILURE(round->play());
    ASSERT_NO_FATAL_FAILURE(check());
    mostSpans = std::max(mostSpans, model.spans());
  }
  // Makes sure that the rounds used numbers of at least 6144, the start of the fourth span;
  // otherwise moving whole spans would hardly be tested.
  EXPECT_GT(mostSpans, 3U);
}

// Both index types are needed, because reorganise() renumbers for one and keeps the numbers for
// the n-gram type.
INSTANTIATE_TEST_SUITE_P(, RandomRounds,
                         testing::Values(Setting{kLinguisticIndex, 1}, Setting{kLinguisticIndex, 2},
                                         Setting{kNgramIndex, 3}),
                         [](const auto& test) {
                           return "Type" + std::to_string(test.param.type) + "Seed" +
                                  std::to_string(test.param.seed);
                         });

}  // namespace
}  // namespace orn::test
