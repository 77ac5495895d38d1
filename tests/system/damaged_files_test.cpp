// Each file of an index and of the instance is damaged in turn, and then the index is put to every
// use. Errors are welcome; a crash, a hang or harm to another index is not.
#include <gmock/gmock.h>

#include <random>

#include "platform/documents/document_model.h"
#include "platform/documents/input_table_format.h"
#include "platform/os/file.h"
#include "programs/log.h"
#include "tests/support/query_items.h"
#include "tests/support/sample_index.h"
#include "tests/support/served_instance.h"

namespace orn::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Builds two indexes, records their answers while they are sound and saves the files, then damages
// one file per case and watches what follows. Each case starts from the restored files, so damage
// doesn't add up. The victim may answer with errors, but the other index must go on answering as
// recorded, except where a vital file was damaged before the start. Codes from searches and
// commands pass through note, which fails the test on a lost connection or an internal error and
// remembers in noticed_ whether the case met with an error.
constexpr char kVictim[] = "VICTIM";
constexpr char kOther[] = "OTHER";
constexpr int kQuickCases = 2;
constexpr int kLongRounds = 2;

// nameOf uses these values as positions in its list of names, so the two must keep the same order.
enum class Damage { Flip, Truncate, Remove };
// A running instance has read its settings, the master file and the admin files already.
enum class Moment { WhileRunning, WhileStopped };

struct Subject {
  const char* name;
  KOVIndexType type;
  bool ofInstance;  // whether the files of the instance are damaged, or those of the index
};

struct Case {
  std::string path;
  Moment moment;
};

using Answers = std::vector<std::pair<int, Bytes>>;

class DamagedFiles : public testing::TestWithParam<std::tuple<Subject, Damage>> {
 protected:
  DamagedFiles() {
    makeSampleIndex(instance_, kOther, subject_.type, 20);
    makeSampleIndex(instance_, kVictim, subject_.type, longForm() ? 2500 : 60);
    soundVictim_ = answersOf(kVictim);
    EXPECT_FALSE(noticed_);
    soundOther_ = answersOf(kOther);
    // Made only now, and therefore optional, because the files must exist and be sound when they
    // are saved.
    saved_.emplace(
        std::vector{instance_ / "", instance_ / "VICTIM/data/", instance_ / "VICTIM/scratch/"});
  }

  std::vector<Case> cases() {
    // Flips and cuts fall at random places, so a second round tries something new. A second
    // removal would only repeat the first.
    const int rounds = longForm() && damage_ != Damage::Remove ? kLongRounds : 1;
    std::vector<Case> cases;
    for (const auto& [path, content] : saved_->byPath()) {
      // For an index subject this picks the paths under VICTIM. For the instance the comparison
      // turns round and picks all the others.
      const bool isTheirs = path.starts_with(instance_ / kVictim) != subject_.ofInstance;
      // An empty file has no byte to flip or cut at, and placeIn would divide by its size of zero.
      // It can still be removed.
      if (!isTheirs || (content.empty() && damage_ != Damage::Remove)) continue;
      cases.insert(cases.end(), rounds, {path, Moment::WhileRunning});
      cases.insert(cases.end(), rounds, {path, Moment::WhileStopped});
    }
    std::ranges::shuffle(cases, random_);
    // Each file adds at least two cases, so a single file is enough to keep this from filling up
    // the list with empty ones.
    if (!longForm()) cases.resize(kQuickCases);
    return cases;
  }

  void stopAndRestore() {
    // Both are killed before the files are put back, so that neither writes over the restored
    // ones.
    instance_.server().kill();
    instance_.kill();
    saved_->restore();
  }

  void start() {
    instance_.start();
    // The daemon's part in a first use is done here, without the server's short time limits.
    for (const char* name : {kOther, kVictim}) errorOf([&] { instance_.open(name); });
    const ScopedVariable quick("ORN_TIME_SCALE", "0.02");
    instance_.startServer(2);
  }

  // Answers what was done.
  std::string damage(const std::string& path) {
    if (damage_ == Damage::Remove) return os::removeFile(path) == 0 ? "removed" : "kept";
    Bytes content = readFile(path);
    std::string done = damage_ == Damage::Flip ? "flipped at" : "cut at";
    for (int count = damage_ == Damage::Flip ? 1 + random_() % 6 : 1; count > 0; --count) {
      const std::size_t at = placeIn(content);
      // Either mask has a bit set, so the byte does change: 0x41 becomes 0x43 with bit 1, or 0xBE
      // with 0xFF.
      content[at] ^= random_() % 2 == 0 ? 1 << random_() % 8 : 0xFF;
      // Keeps the bytes before the place, so the one just changed goes too. A cut at 0 leaves an
      // empty file.
      if (damage_ == Damage::Truncate) content.resize(at);
      done += ' ' + std::to_string(at);
    }
    writeFile(path, content);
    return done;
  }

  // Much of a file is padding, so we aim at or just beside a byte that is not zero.
  std::size_t placeIn(const Bytes& content) {
    std::size_t at = random_() % content.size();
    // The limit on tries ends the search in a file that is all zeros.
    for (int tries = 1000; content[at] == 0 && tries > 0; --tries) at = random_() % content.size();
    // Moves on by up to two bytes but stays in the file: in one of 10 bytes, 9 + 2 becomes 9.
    return std::min(at + random_() % 3, content.size() - 1);
  }

  Answers answersOf(const char* index) {
    Answers answers;
    for (const std::string& query : sampleQueries(subject_.type)) {
      Request request(command::kSearch);
      request.data().put(
          asText(queryItems("#00050000C1 name=" + std::string(index) + " #00050000C1 " + query)));
      const Reply reply = instance_.client().connection().exchange(request);
      answers.emplace_back(note(reply.code), reply.data);
    }
    return answers;
  }

  // Files carry no checksums, so a flipped byte can pass for another sound one.
  // Nor does a list of rules or models show that its end is gone.
  bool mayPassForSound(const std::string& path) const {
    const bool isList = path.ends_with(kModelFileName) || path.ends_with(kInputTableFileName);
    return damage_ == Damage::Flip || (damage_ == Damage::Truncate && isList);
  }

  void expectSoundAnswersOrErrors() {
    const Answers answers = answersOf(kVictim);
    for (std::size_t i = 0; i < answers.size(); ++i) {
      // An answer without an error must match the sound one in full; wrong hits with code 0 are a
      // failure.
      EXPECT_TRUE(answers[i].first != 0 || answers[i] == soundVictim_[i]) << "query " << i;
    }
  }

  void useVictim() {
    using namespace command;
    answersOf(kVictim);
    for (const auto& command : {kGetIndexNames, kGetIndexInfo, kGetIndexState, kGetIndexingRules,
                                kGetDocumentInputTable, kGetIndexingMessages, kGetIndexModelFile}) {
      send(command);
    }
    attempt([&] { instance_.addDocuments(kVictim, {{"new", "another cat"}}); });
    // Clearing and deleting come after these runs, since they leave nothing for a run to work on.
    for (const auto function : {KOVFCT_UPDATE, KOVFCT_REORG, KOVFCT_CLEANUP}) {
      attempt([&] { runToEnd(function); });
      answersOf(kVictim);
    }
    send(kClearIndex);
    answersOf(kVictim);
    const int deleted = send(kDeleteIndex);
    EXPECT_TRUE(deleted == 0 || subject_.ofInstance) << "a damaged index must go: " << deleted;
  }

  void runToEnd(KOVEnumFctCode function) {
    // The code of the start itself is dropped. What counts is the error in the report, raised
    // below so that attempt can note it.
    errorOf([&] { instance_.client().start(kVictim, function); });
    // On a hang this leaves only runToEnd, so the report is not read and useVictim goes on.
    ASSERT_TRUE(eventually([&] { return instance_.tables().pidTable.isEmpty(); })) << "it hangs";
    if (const auto error = instance_.client().report(kVictim, function).error) raise(*error);
  }

  int send(const CommandName& command) {
    return attempt([&] { instance_.client().call(command, kVictim); });
  }
  int attempt(const std::function<void()>& action) { return note(errorOf(action)); }
  int note(int code) {
    EXPECT_NE(code, static_cast<int>(Error::ConnectionLost));
    EXPECT_NE(code, static_cast<int>(Error::Internal));
    // An empty index is no sign of damage, as useVictim clears it and then searches it.
    noticed_ |= code != 0 && code != static_cast<int>(Error::IndexEmpty);
    return code;
  }

  void run(const Case& c) {
    stopAndRestore();
    if (c.moment == Moment::WhileRunning) {
      start();
      EXPECT_EQ(answersOf(kOther), soundOther_);
      EXPECT_EQ(answersOf(kVictim), soundVictim_);
    }
    // The damage is done while this message is put together, so it has to stay between the start
    // of a running instance and the first use below.
    SCOPED_TRACE(c.path + ' ' + damage(c.path) +
                 (c.moment == Moment::WhileRunning ? " while running" : " while stopped"));

    // Without sound settings and a sound catalog, an instance may refuse to start.
    const bool isVital = c.path.ends_with(kSettingsFileName) || c.path.ends_with(kMasterFileName);
    const bool othersMaySuffer = isVital && c.moment == Moment::WhileStopped;
    // Only a stopped instance is started here, with the damage in place. If that fails there is
    // nothing to use, and the failure is accepted for a vital file alone.
    if (c.moment == Moment::WhileStopped && attempt([&] { start(); }) != 0) {
      EXPECT_TRUE(othersMaySuffer);
    } else {
      // This has to come before useVictim, which adds a document and deletes the index, so that
      // the recorded answers no longer apply.
      if (!mayPassForSound(c.path)) expectSoundAnswersOrErrors();
      useVictim();
      EXPECT_TRUE(answersOf(kOther) == soundOther_ || othersMaySuffer);
    }
    expectNoCrashInTheLog();
  }

  void expectNoCrashInTheLog() {
    for (const char* sign : {"Sanitizer", "runtime error", "signal", "terminate"}) {
      EXPECT_THAT(instance_.log(), Not(HasSubstr(sign)));
    }
  }

  const Subject subject_ = std::get<0>(GetParam());
  const Damage damage_ = std::get<1>(GetParam());
  // The same value of the flag gives the same order of cases and the same places of damage.
  std::mt19937 random_ = std::mt19937(GTEST_FLAG_GET(random_seed));
  ServedInstance instance_;
  std::optional<SavedFiles> saved_;
  Answers soundVictim_;
  Answers soundOther_;
  bool noticed_ = false;
};

TEST_P(DamagedFiles, HarmNothingElse) {
  const std::vector<Case> all = cases();
  int noticed = 0;
  for (const Case& c : all) {
    noticed_ = false;
    run(c);
    noticed += noticed_;
  }
  // The last case leaves its damage behind, so the files are made sound again before the fixture
  // is taken down.
  stopAndRestore();
  std::printf("%zu damaged files, %d of them met with an error\n", all.size(), noticed);
}

std::string nameOf(const testing::TestParamInfo<DamagedFiles::ParamType>& test) {
  constexpr const char* kDamages[] = {"Flipped", "Truncated", "Removed"};
  const auto& [subject, damage] = test.param;
  return std::string(subject.name) + kDamages[static_cast<int>(damage)];
}

// Three subjects and three kinds of damage make nine tests, with names such as WordIndexFlipped.
INSTANTIATE_TEST_SUITE_P(
    , DamagedFiles,
    testing::Combine(testing::Values(Subject{"WordIndex", kInflectionIndex, false},
                                     Subject{"NgramIndex", kCaseNgramIndex, false},
                                     Subject{"Instance", kLinguisticIndex, true}),
                     testing::Values(Damage::Flip, Damage::Truncate, Damage::Remove)),
    nameOf);

}  // namespace
}  // namespace orn::test
