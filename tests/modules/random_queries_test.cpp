// Every type of index answers random queries as a scan of its documents does, all through its life.
#include <algorithm>
#include <cmath>
#include <set>

#include "tests/modules/brute_force.h"
#include "tests/modules/searched_instance.h"

namespace orn::test {
namespace {

std::vector<std::string> idsOf(const IndexAnswer& answer) {
  std::vector<std::string> ids;
  for (const FoundDocument& document : answer.documents) ids.push_back(document.id);
  return ids;
}

// documents_ and known_ mirror what the index should hold. After put() or change(),
// instance_.update() must come before ask(), since documents_ has the new texts at once.
class RandomQueries : public testing::TestWithParam<IndexKind> {
 protected:
  // --gtest_random_seed gives other documents and queries.
  RandomQueries() : dice_(GetParam().type + 100 * GTEST_FLAG_GET(random_seed)) {
    instance_.createIndex("SAMPLE", GetParam().type, GetParam().hasModel);
    std::string lines;
    for (const auto& line : kSynonyms) {
      for (const std::string& entry : line) lines += entry + ", ";
      lines += "\n";
    }
    instance_.writeThesaurus(kThesaurusName, lines);
  }

  void put(const std::string& id, TextShape shape) {
    shape.hasSections = GetParam().hasModel;
    documents_[id] = randomText(dice_, shape);
    instance_.put("SAMPLE", id, documents_[id].text);
    // Words of a text that is replaced or deleted stay known until reorganise().
    for (const Token& token : documents_[id].tokens) known_.insert(vocabulary()[token.word].folded);
  }

  // The index forgets the words whose indexed form no document has any more.
  void reorganise() {
    instance_.reorganise("SAMPLE");
    const auto form = GetParam().type == kInflectionIndex ? &SampleWord::folded : &SampleWord::stem;
    std::set<std::string_view> kept;
    for (const auto& [id, text] : documents_) {
      for (const Token& token : text.tokens) kept.insert(vocabulary()[token.word].*form);
    }
    for (const SampleWord& word : vocabulary()) {
      // Forgets by indexed form: if "runs" is gone but "running" is left, "runs" stays known where
      // stems count, as both have "run", but not in an inflection index, which goes by the folded
      // word.
      if (!kept.contains(word.*form)) known_.erase(word.folded);
    }
  }

  void add(std::size_t count) {
    const std::vector<std::string> groups = {"", "a\\", "a\\b\\", "ab\\", "news\\", "z\\"};
    for (; count > 0; --count) {
      // serial_ never goes back, so the id of a deleted document is not used again.
      put(dice_.among(groups) + "d" + std::to_string(++serial_), {1 + dice_.below(24)});
    }
  }

  // Replaces some documents and deletes others, but keeps the huge one.
  void change(std::size_t replaceOneIn, std::size_t deleteOneIn) {
    // The ids are copied first because the loop erases from documents_.
    std::vector<std::string> ids;
    for (const auto& document : documents_) ids.push_back(document.first);
    std::erase(ids, "huge");
    for (const std::string& id : ids) {
      // Deletion is drawn first, so replaceOneIn applies to the survivors: change(30, 2) deletes
      // about half and replaces one in 30 of the rest.
      if (dice_.oneIn(deleteOneIn)) {
        documents_.erase(id);
        instance_.remove("SAMPLE", id);
      } else if (dice_.oneIn(replaceOneIn)) {
        put(id, {dice_.below(24)});
      }
    }
  }

  void ask(const std::string& stage) {
    const int questions = longForm() ? 200 : 10;
    for (int i = 0; i < questions && !HasFailure(); ++i) {
      const Question question = randomQuestion(dice_, documents_, known_, GetParam());
      SCOPED_TRACE(stage + ": " + question.items.substr(question.items.find("thesname")));
      // A question with free text is checked by rank alone.
      if (!question.hasFreeText) checkUnranked(question);
      checkRanked(question);
    }
  }

  IndexAnswer search(const std::string& conditions, const Question& question) {
    IndexAnswer answer = instance_.search("SAMPLE", conditions + " " + question.items).only();
    EXPECT_EQ(answer.status, 0);
    // `matches` counts all matching documents, even when "most" or "lowest" returns fewer; `hits`
    // counts those returned.
    EXPECT_EQ(answer.matches, question.matches.size());
    EXPECT_EQ(answer.hits, answer.documents.size());
    return answer;
  }

  void checkUnranked(const Question& question) {
    std::vector<std::string> ids = idsOf(search("", question));
    std::vector<std::string> expected;
    for (const auto& match : question.matches) expected.push_back(match.first);
    // Taken before the sort below, since "most=7" must return the first seven in the index's own
    // order.
    const std::vector<std::string> firstFew(ids.begin(), ids.begin() + std::min(ids.size(), 7UL));
    EXPECT_EQ(idsOf(search("most=7", question)), firstFew);
    // A first build numbers the documents in the order of their ids.
    if (hasChanged_) std::ranges::sort(ids);
    EXPECT_EQ(ids, expected);
  }

  void checkRanked(const Question& question) {
    std::vector<double> scores;
    for (const auto& match : question.matches) scores.push_back(match.second.score);
    std::ranges::sort(scores, std::greater());
    // The slack lets a score round either way.
    const auto valueOf = [&](double score) {
      // Criteria give 1000 times the score, and free text a percentage of the best score, rounded
      // up: 37.2 percent becomes 37.7, and only 38 is within kSlack of that. The best becomes
      // 100.5, so 100 and 101 both pass.
      return question.hasCriteria ? score * 1000 : score / scores.front() * 100 + 0.5;
    };
    constexpr double kSlack = 0.5001;

    const std::size_t most = dice_.among<std::size_t>({0, 1, 10, 250});
    const IndexAnswer answer = search("most=" + std::to_string(most) + " ranked", question);
    // A "most" of 0 sets no limit.
    ASSERT_EQ(answer.documents.size(), most == 0 ? scores.size() : std::min(most, scores.size()));
    std::set<std::string> seen;
    for (const FoundDocument& document : answer.documents) {
      ASSERT_TRUE(question.matches.contains(document.id)) << document.id;
      const ExpectedDocument& expected = question.matches.at(document.id);
      // The size of `seen` is the document's place, so its score must equal the one at that place
      // in the sorted list. Documents with equal scores may therefore come in either order.
      ASSERT_NEAR(expected.score, scores[seen.size()], 1e-9) << document.id;
      ASSERT_TRUE(seen.insert(document.id).second) << document.id;
      ASSERT_NEAR(document.value, valueOf(expected.score), kSlack) << document.id;
      ASSERT_EQ(document.isFreeText, !question.hasCriteria);
      if (question.hasCriteria) {
        ASSERT_EQ(document.termFrequencies, expected.termFrequencies) << document.id;
      }
    }
    if (answer.documents.empty()) return;
    if (question.hasCriteria) {
      EXPECT_EQ(answer.documentFrequencies, question.documentFrequencies);
    }

    // Taken from a value in the answer, so at least one document reaches it; the cap of 60000 can
    // only lower it.
    const std::uint32_t lowest = std::min(dice_.among(answer.documents).value, 60000U);
    const std::string conditions =
        "lowest=" + std::to_string(lowest) + " most=" + std::to_string(most);
    const auto reaches = [&](const FoundDocument& document) { return document.value >= lowest; };
    // The answer runs from best to worst, so `lowest` just cuts its tail, and counting in the
    // earlier answer gives the hits to expect under the same "most".
    EXPECT_EQ(search(conditions + " ranked", question).hits,
              std::ranges::count_if(answer.documents, reaches));
  }

  Dice dice_;
  SearchedInstance instance_;
  SampleTexts documents_;
  KnownWords known_;
  std::size_t serial_ = 0;
  bool hasChanged_ = false;
};

TEST_P(RandomQueries, AgreeWithAScanOfTheDocuments) {
  add(3 * 2048 + 300);
  // Has no words, so sampleText() has to pass it over.
  put("empty", {0});
  put("huge", {.words = 400'000, .wordsPerSentence = 0});
  put("long-sentences", {.words = 5000, .wordsPerSentence = 400});
  put("long-paragraphs", {.words = 5000, .wordsPerSentence = 2, .sentencesPerParagraph = 400});
  ASSERT_GT(documents_["huge"].text.size(), 2'500'000);
  instance_.update("SAMPLE");
  ask("first build");

  // From here on document numbers need not follow the ids, and checkUnranked() has to sort.
  hasChanged_ = true;
  change(12, 12);
  add(2200);
  instance_.update("SAMPLE");
  ask("first update");

  change(20, 9);
  add(100);
  instance_.update("SAMPLE");
  ask("second update");

  reorganise();
  ask("reorganisation that fills every gap");

  change(30, 2);
  // change() spares this document, so it is replaced here with a shorter one.
  put("huge", {.words = 70'000, .wordsPerSentence = 0});
  instance_.update("SAMPLE");
  ask("update after a reorganisation");

  reorganise();
  ask("reorganisation that leaves gaps");
}

INSTANTIATE_TEST_SUITE_P(Types, RandomQueries,
                         testing::Values(IndexKind{1, false}, IndexKind{2, true},
                                         IndexKind{3, false}, IndexKind{4, true},
                                         IndexKind{5, false}, IndexKind{6, false},
                                         IndexKind{7, true}),
                         [](const auto& info) { return std::to_string(info.param.type); });

}  // namespace
}  // namespace orn::test
