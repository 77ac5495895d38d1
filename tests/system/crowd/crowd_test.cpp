// Many clients at once, while the indexes change under them.
#include "tests/system/crowd/crowd.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "tests/system/crowd/holdings.h"

namespace orn::test {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

constexpr int kClients = 32;
constexpr int kMaintainers = 3;

constexpr long kMostKilobytesGained = 8192;

void useAnyIndex(Crowd::Member& member) {
  CrowdIndex& index = member.anyIndex();
  const int choice = member.below(100);
  if (choice < 2) {
    member.schedule(index, member.number());
  } else if (choice < 15) {
    IndexCounts counts;
    if (!member.askForState(index, counts)) return;
    EXPECT_EQ(counts.primaryDocuments + counts.secondaryDocuments, kClients);
    EXPECT_EQ(counts.queued % 2, 0) << "a request is two entries of the queue";
  } else {
    member.search(index);
  }
}

void maintainAnyIndex(Crowd::Member& member) {
  const KOVEnumFctCode function = member.below(3) == 0 ? KOVFCT_REORG : KOVFCT_UPDATE;
  if (!member.run(member.anyIndex(), function)) std::this_thread::sleep_for(2ms);
}

// The descriptors of the server, without the files that its kept sessions have open, as long as
// those files exist: their data sets, and the session data that a session has spilled into its
// index's work directory. The access bitmaps of an n-gram index have an entry for every span ever
// used, so after enough updates they no longer fit in storage.
std::vector<std::string> lastingDescriptors(ServedInstance& instance) {
  std::vector<std::string> targets = descriptorsOf(instance.server().pid());
  std::erase_if(targets, [](const std::string& target) {
    const bool ofAnIndex =
        target.find("/data/") != target.npos || target.find("/scratch/") != target.npos;
    return ofAnIndex && !target.ends_with("(deleted)");
  });
  return targets;
}

void expectAllGivenBack(ServedInstance& instance, const std::vector<std::string>& descriptors) {
  constexpr std::size_t kMostKeptOpen = 16 * 24;
  // The server has yet to notice that the last clients have gone.
  EXPECT_TRUE(eventually([&] {
    return testing::Test::HasFailure() || lastingDescriptors(instance).size() <= descriptors.size();
  }));
  EXPECT_EQ(lastingDescriptors(instance), descriptors);
  EXPECT_LE(descriptorsOf(instance.server().pid()).size(), descriptors.size() + kMostKeptOpen);
  expectNothingInUse(instance);
  EXPECT_THAT(instance.log(), Not(HasSubstr("failed")));
  EXPECT_EQ(instance.stopServer(), 0);
}

struct Room {
  const char* name;
  const char* settings;
  int indexes;
  std::set<int> excuses;
};

void PrintTo(const Room& room, std::ostream* out) { *out << room.name; }

// The eight tasks of the server and the runs of three maintainers use eleven indexes at most. With
// a slot for each of them nothing is ever really full.
const Room kRooms[] = {
    {"JustEnough", "MaxMtEntries = 12", 14, {}},
    {"TooLittle",
     "MaxMtEntries = 6\nMaxForegroundProcesses = 6\nMaxBackgroundProcesses = 2",
     8,
     {1015, 1110, 1111}},
};

class ManyAtOnce : public testing::TestWithParam<Room> {};

TEST_P(ManyAtOnce, GetCommittedAnswersAndLeaveNothingBehind) {
  const std::chrono::milliseconds time = longForm() ? 2min : 2000ms;
  // With a heap for each task, sessions that pass from one to the other leave holes in all of them,
  // and those would drown a leak.
  const ScopedVariable oneHeap("MALLOC_ARENA_MAX", "1");
  ServedInstance instance(GetParam().settings);
  const int server = instance.server().pid();
  Crowd crowd(instance, GetParam().indexes, kClients, GetParam().excuses);
  Crowd::Member owner(crowd, 0);
  owner.createAndFillAll();
  const std::vector<std::string> descriptors = lastingDescriptors(instance);

  crowd.add(kClients, useAnyIndex);
  crowd.add(kMaintainers, maintainAnyIndex);
  crowd.carryOnFor(time / 3);
  const long warmedUp = privateKilobytesOf(server);
  crowd.carryOnFor(time - time / 3);
  const long atEnd = privateKilobytesOf(server);
  for (const char* kind : {"search", "schedule", "state", "update", "reorganise"}) {
    EXPECT_TRUE(eventually([&] { return HasFailure() || crowd.served(kind) > 0; })) << kind;
  }
  crowd.disperse();
  crowd.printFigures();
  std::printf("server memory: %ld kB after a third, %ld kB at the end\n", warmedUp, atEnd);
  if (longForm() && kMemoryIsTelling) {
    EXPECT_LE(atEnd, warmedUp + kMostKilobytesGained);
  }

  // Every request that was acknowledged, and none that was refused, gets into the index.
  for (CrowdIndex& index : crowd.indexes()) {
    EXPECT_TRUE(owner.run(index, KOVFCT_UPDATE) && owner.search(index));
    EXPECT_EQ(owner.client().counts(index.index()).queued, 0);
  }
  expectAllGivenBack(instance, descriptors);
}

INSTANTIATE_TEST_SUITE_P(Room, ManyAtOnce, testing::ValuesIn(kRooms),
                         [](const auto& room) { return room.param.name; });

// The index is away or empty for a while, and then has new documents that every search must find.
void disturb(Crowd::Member& member, CrowdIndex& index, int how) {
  Client& client = member.client();
  const std::string& name = index.index();
  if (how == 0) {
    client.call(command::kClearIndex, name);
  } else if (how == 1) {
    client.call(command::kDeleteIndex, name);
    member.create(index, member.below(2) == 0 ? kNgramIndex : kLinguisticIndex);
  } else {
    client.suspend(name, how == 2 ? SuspendMode::Completely : SuspendMode::QueriesOnly);
    client.call(command::kResumeIndex, name);
  }
  member.fill(index);
}

TEST(ManySearches, GoOnWhileIndexesAreClearedDeletedAndSuspended) {
  constexpr int kWays = 4;
  constexpr int kSuspendedIndex = 113;
  // Nothing is full, but deleting frees slots, so the indexes move about in the cache.
  ServedInstance instance;
  Crowd crowd(instance, kWays, 3, {kSuspendedIndex, 1017, 1036, 1040, 1044});
  Crowd::Member(crowd, 0).createAndFillAll();
  {
    const ScopedVariable shortPauses("ORN_TIME_SCALE", "0.1");
    instance.startServer(2 * kWays);
  }

  std::atomic<int> rounds[kWays] = {};
  crowd.add(kWays, [&](Crowd::Member& member) {
    const int own = member.number();
    disturb(member, crowd.indexes()[own], (own + rounds[own]++) % kWays);
  });
  crowd.add(kClients / 4, [](Crowd::Member& member) {
    CrowdIndex& index = member.anyIndex();
    member.search(index);
    // A suspended index still tells its state.
    const int code = errorOf([&] { member.client().counts(index.index()); });
    EXPECT_THAT(code, testing::AnyOf(0, 1017, 1037, 1044));
  });
  crowd.carryOnFor(longForm() ? 1min : 1500ms);
  crowd.disperse();
  crowd.printFigures();

  for (CrowdIndex& index : crowd.indexes()) EXPECT_TRUE(Crowd::Member(crowd, 0).search(index));
  for (const std::string& target : descriptorsOf(instance.server().pid())) {
    EXPECT_THAT(target, Not(HasSubstr("(deleted)")));
  }
  expectNothingInUse(instance);
  EXPECT_EQ(instance.stopServer(), 0);
}

}  // namespace
}  // namespace orn::test
