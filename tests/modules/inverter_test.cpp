// The inverter with so little memory that it writes many runs, also in the middle of documents.
#include "modules/common/store/inverter.h"

#include <map>

#include "code/eheaders/logical_files.h"
#include "code/eheaders/system_control_block.h"
#include "modules/common/text/unicode.h"
#include "tests/modules/sample_texts.h"
#include "tests/support/index_directories.h"

namespace orn::test {
namespace {

using Postings = std::vector<std::pair<std::uint32_t, Position>>;
using Lists = std::vector<std::pair<std::u16string, Postings>>;

Lists drain(ListSource& source) {
  Lists lists;
  for (std::u16string key; source.nextList(key);) {
    Postings& postings = lists.emplace_back(key, Postings()).second;
    for (PositionGroup group; source.nextGroup(group);) {
      EXPECT_LE(group.packed.size(), kMaxGroupLength);
      forEachPosition(group.packed,
                      [&](Position at) { postings.emplace_back(group.document, at); });
    }
  }
  return lists;
}

TEST(Inverter, MergesItsRunsIntoTheListsOfAPlainMap) {
  const IndexDirectories directories;
  SystemCtlBlk ctl;
  g_ftab_create(ctl, IndexDirectories::kNumber);
  Inverter inverter(ctl, 50'000);
  std::map<std::u16string, Postings> expected;

  Dice dice(8);
  // The numbers are 2 to 33'554'433 apart, so the gaps between documents vary widely.
  for (std::uint32_t document = 1; document < 400'000'000; document += 1 + (1 << dice.below(26))) {
    inverter.startDocument(document);
    const std::size_t words = dice.oneIn(40) ? 20'000 : dice.below(200);
    // No step is longer than 100, so a start 100 * words below kLastPosition comes near it without
    // passing it: 20'000 words start 2'000'000 below.
    Position position = dice.oneIn(4) ? kLastPosition - 100 * words : 0;
    for (std::size_t n = 0; n < words; ++n, position += 1 + dice.below(100)) {
      // Two words in three come from the first 46 of the vocabulary, which gives a few long lists
      // beside many shorter ones.
      const SampleWord& word = vocabulary()[dice.below(dice.oneIn(3) ? vocabulary().size() : 46)];
      const bool isExact = dice.oneIn(5);
      // The "=" keeps an exact key apart from an equal stem.
      const std::u16string key = toUtf16(isExact ? "=" + word.exact : word.stem);
      inverter.add({word.written, isExact ? 2U : 1U}, position, [&] { return key; });
      expected[key].emplace_back(document, position);
    }
  }

  ListSources sources = inverter.finish();
  // With a single source there would be nothing to merge.
  EXPECT_GT(sources.size(), 5);
  // The map sorts its keys by UTF-16 code unit, so the merged lists must come in that order too.
  EXPECT_TRUE(drain(*merge(std::move(sources))) == Lists(expected.begin(), expected.end()));
}

}  // namespace
}  // namespace orn::test
