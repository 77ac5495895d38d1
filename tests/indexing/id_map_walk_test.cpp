// The walk through the DEX files on which a clear and a clean-up rest.
#include <filesystem>

#include "code/eheaders/dex_record.h"
#include "code/headers/indexing/document_status.h"
#include "tests/indexing/engine_rig.h"

namespace orn::test {
namespace {

// Counts what the walk finds by way of a clear, which records one status for each document in a
// file of its own. The clear does not touch the rig's generations, so the same index can be walked
// again.
class IdMapWalk : public testing::Test {
 protected:
  // How many statuses a clear records; every id begins with "d0".
  std::size_t statusesOfClear() {
    const TempDirectory directory;
    KOVLibDocStatusHandler statuses(directory.location());
    statuses.setup();
    // The size right after setup marks where the statuses will begin, so nothing in the file's own
    // header is counted.
    const std::size_t emptySize = readFile(directory / "orndocst.dat").size();
    statuses.open();
    rig.initEngine();
    EXPECT_EQ(rig.engine.clearIndex(directory.location(), statuses), 0);
    statuses.close();

    const std::string content(asText(readFile(directory / "orndocst.dat")).substr(emptySize));
    std::size_t count = 0;
    // An id has a single "d", so each one is found once.
    for (auto at = content.find("d0"); at != content.npos; at = content.find("d0", at + 1)) ++count;
    return count;
  }

  EngineRig rig;
};

TEST_F(IdMapWalk, CoversEveryBlockOfBothGenerations) {
  EXPECT_EQ(statusesOfClear(), 0U);
  rig.collect([&] { rig.add(numbersFrom(0, 8999)); });
  // Makes sure that the map takes several records; otherwise the walk would never have to go from
  // one block to the next.
  ASSERT_GT(readFile(rig.dataFile("orndexp1.dat")).size(), 2 * kMapRecordLength);
  // This creates an update generation without documents, which must add nothing to the count.
  rig.collect([] {});
  EXPECT_EQ(statusesOfClear(), 9000U);
  rig.reorganise();
  rig.collect([&] { rig.add(numbersFrom(9000, 9009)); });
  // 9000 documents from the primary generation and 10 from the update.
  EXPECT_EQ(statusesOfClear(), 9010U);
}

TEST_F(IdMapWalk, ADamagedFileIsAnError) {
  rig.collect([&] { rig.add(numbersFrom(1, 3)); });
  const std::string path = rig.dataFile("orndexp1.dat");
  const Bytes whole = readFile(path);
  constexpr std::size_t kCount = kMapRecordLength + 144;
  // The first three give the file a wrong length. The others keep the length and spoil fields of
  // the first block: with three documents stored, a count of 4 is already one too many.
  const std::function<void(Bytes&)> damages[] = {
      [](Bytes& file) { file.clear(); },
      [](Bytes& file) { file.pop_back(); },
      [](Bytes& file) { file.push_back(0); },
      [](Bytes& file) { storeLE<std::uint32_t>(file, kCount, 4); },
      [](Bytes& file) { storeLE<std::uint32_t>(file, kCount, 0xFFFFFFFF); },
      [](Bytes& file) { storeLE<std::uint16_t>(file, kCount + 4, 0xFFFF); },
  };
  for (const auto& damage : damages) {
    // Each damage is applied to a fresh copy, so they do not add up.
    Bytes file = whole;
    damage(file);
    writeFile(path, file);
    EXPECT_RAISES(statusesOfClear(), 281) << &damage - damages;
  }
  std::filesystem::remove(path);
  // A missing file has an error of its own, apart from that of a damaged one.
  EXPECT_RAISES(statusesOfClear(), 280);
}

}  // namespace
}  // namespace orn::test
