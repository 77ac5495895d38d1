// The query parser, and the modules behind it. An input is the command data of a search.
#include "tests/fuzz/target.h"
#include "tests/support/query_items.h"
#include "tests/support/sample_index.h"

namespace orn::test {
namespace {

// Their names are a bit or two apart, so that a query soon meets each of them.
constexpr std::pair<const char*, KOVIndexType> kIndexes[] = {
    {"A", kDualIndex}, {"C", kInflectionIndex}, {"E", kCaseNgramIndex}, {"Q", kPreciseIndex}};

// The constructor builds the indexes once and all inputs share them. run does nothing but search,
// so nothing is put back between inputs.
class Queries : public FuzzTarget {
 public:
  Queries() {
    for (const auto& [name, type] : kIndexes) makeSampleIndex(instance_, name, type, 20);
    // The thesaurus that the first of the longer seeds below asks for with thesname=pets.
    writeFile(instance_.settings().get_nlpsPath() + "pets", "cat, the dog\ndog, house\n");
  }

  std::vector<Bytes> seeds() override {
    std::vector<Bytes> seeds;
    for (const auto& [name, type] : kIndexes) {
      // The sample queries depend on the type of the index, so each index starts from queries made
      // for its kind.
      for (const std::string& query : sampleQueries(type)) {
        seeds.push_back(searchCommandData(name, query));
      }
    }
    // The spaces at both ends matter: the string is joined directly to the items before and after
    // it.
    const std::string words = " ccsid=1208 lang=6011 ";
    for (const std::string& query : {
             "thesname=pets depth=2" + words + "arg{ thes= text=cat }",
             "lowest=5 ranked" + words + "arg{ soundex text=kat } free{ words=dog }",
             words + "sub{ arg{ kind=3 text=cat } or arg{ one=? text=d?g } } and arg{ text=the }",
             words + "paragraph{ arg{ text=cat } arg{ text=dog } }",
             words + "document{ arg{ text=cat } arg{ ccsid=850 text=dog } }",
         }) {
      seeds.push_back(searchCommandData("A", query));
    }
    // Sent to E and not to A, because E is the index made with kCaseNgramIndex.
    seeds.push_back(searchCommandData("E", words + "arg{ csens text=cat }"));
    // One search over two indexes: the command data carries this name in place of an index, and
    // the query itself lists A with a group and Q with a document.
    seeds.push_back(searchCommandData(
        "$$MSTR$$", "indexes{ index{ name=A group=g } index{ name=Q doc=d3 } } ranked" + words +
                        "arg{ text=cat }"));
    return seeds;
  }

  // A query that is refused with a proper error gives false; an internal error leaves as an
  // exception.
  bool run(ByteView input) override { return searchSucceeds(instance_.environment(), input); }

 private:
  TestInstance instance_{{}, realModules()};
};

}  // namespace

std::unique_ptr<FuzzTarget> makeQueriesTarget() { return std::make_unique<Queries>(); }

}  // namespace orn::test
