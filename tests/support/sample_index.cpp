// Making the sample index, and saving files.
#include "tests/support/sample_index.h"

#include <filesystem>
#include <random>

#include "code/headers/admin/document_input_table.h"
#include "code/headers/indexing/index_factory.h"
#include "code/headers/indexing/index_interface.h"
#include "modules/modules.h"

namespace orn::test {
namespace {

// Writes the documents of one index and drives it through creation, scheduling and updates. It
// keeps a reference to the instance, which must outlive it.
class SampleMaker {
 public:
  SampleMaker(const TestInstance& instance, std::string_view name)
      : instance_(instance), id_(name), folder_(instance / name + "/documents/") {}

  void create(KOVIndexType type) const {
    // An n-gram index gets neither the model flag nor the indexing rules, which is why
    // sampleQueries leaves out the query by section for it.
    const bool hasModel = !isNgramIndex(type);
    KOVLibraryInfo library;
    library.set_id(KOVLibID(folder_));
    library.set_serverLS(KOVLibraryService("files"));
    KOVIndexInfo info = instance_.infoFor(id_.view(), type);
    if (hasModel) info.set_indexFlags(kDocumentModelFlag);
    instance_.createIndex(info, library);
    if (!hasModel) return;
    // The rules go into the index's data path, so this step follows createIndex.
    KOVDocumentInputTable(info.get_dataPath())
        .setIndexingRules(KOVDocumentModelDitEntry("article", kUtf8Ccsid));
  }

  // Documents from `first` on are written anew, and `deleted` goes.
  void schedule(int first, int count, std::string_view deleted) {
    KOVDIDList requests;
    for (int number = first; number < first + count; ++number) {
      const std::string name = "d" + std::to_string(number);
      writeFile(folder_ + name, text(number));
      requests.add(KOVDocumentID(name), DocumentAction::AddOrReplace);
    }
    requests.add(KOVDocumentID(deleted), DocumentAction::Delete);
    // No file is written for this id, unlike for those of the loop.
    requests.add(KOVDocumentID("..\\refused"), DocumentAction::AddOrReplace);
    open()->schedule(requests);
  }

  void update() const {
    const auto index = open();
    index->updateIndex(index->get_pCEP()->get_updateController());
  }

 private:
  std::unique_ptr<KOVIndexInterface> open() const {
    return KOVIndexFactory::createIndex(instance_.environment(), id_, KOV_FOREGROUND);
  }

  // A few long documents among short ones, and rare words among common ones. Most documents of a
  // large index only take up a number.
  std::string text(int number) {
    static constexpr const char* kWords[] = {"cat ", "cats ",    "dog ",   "runs ",
                                             "the ", "running ", "café. ", "house.\n\n"};
    // Up to d100 every document has text. Beyond that, four in each 64 do: d128 to d131 have some,
    // d132 to d191 are empty.
    if (number > 100 && number % 64 > 3) return {};
    std::string text = "<title>cat n" + std::to_string(number % 300) + "</title><body>the dog ";
    // The remainder 7 makes a long document, so d7 and d57 get 300 words. Others get up to four:
    // d12 gets two, and d10 none beyond the fixed text.
    for (int words = number % 50 == 7 ? 300 : number % 5; words > 0; --words) {
      // The generator has its default seed, so every run makes the same texts. It runs on between
      // the calls of schedule, so a document written again usually gets other words.
      text += kWords[random_() % std::size(kWords)];
    }
    return text + "</body>";
  }

  const TestInstance& instance_;
  KOVIndexID id_;
  std::string folder_;
  std::minstd_rand random_;
};

}  // namespace

const IndexModules& realModules() {
  registerIndexModules();
  return indexModules();
}

// With 200 documents, the first update takes in d0 to d199. The second replaces d197 to d199, adds
// d200 to d204 and deletes d1. The last requests, for d203 to d206 and d2, get no update and stay
// in the queue. Fewer than three documents would give names with negative numbers.
void makeSampleIndex(const TestInstance& instance, std::string_view name, KOVIndexType type,
                     int documents) {
  SampleMaker maker(instance, name);
  maker.create(type);
  maker.schedule(0, documents, "unknown");
  maker.update();
  maker.schedule(documents - 3, 8, "d1");
  maker.update();
  maker.schedule(documents + 3, 4, "d2");
}

// The queries name words and ids that SampleMaker writes, such as "n7" from the title of d7, so
// the two have to change together. An n-gram index gets four queries, a word index seven, and an
// inflection index one more.
std::vector<std::string> sampleQueries(KOVIndexType type) {
  const std::string words = "ccsid=1208 lang=6011 ";
  std::vector<std::string> queries = {
      "most=60 " + words + "arg{ text=cat } and not arg{ text=house }",
      "most=9 ranked " + words + "arg{ text=the_dog } or arg{ text=n7 }",
      "docs{ doc=d0 doc=d7 doc=d12 } " + words + "arg{ text=dog }",
  };
  if (isNgramIndex(type)) {
    queries.push_back("most=9 " + words + "arg{ text=é }");
    return queries;
  }
  queries.push_back("most=9 " + words + "arg{ any=* text=*7 }");
  queries.push_back("most=9 " + words + "free{ words=running_cats }");
  queries.push_back("most=9 " + words + "sentence{ arg{ text=cats } arg{ text=runs } }");
  queries.push_back("most=9 " + words + "model=article sections{ section=title } arg{ text=cat }");
  if (type == kInflectionIndex) queries.push_back("most=9 " + words + "arg{ inflect text=run }");
  return queries;
}

// Takes the contents into memory at once, so later changes on disk do not reach them.
SavedFiles::SavedFiles(std::vector<std::string> directories)
    : directories_(std::move(directories)) {
  for (const std::string& path : present()) files_[path] = readFile(path);
}

// Lists the directories afresh, so files that came later are removed too, and then writes back
// every saved file, changed or not. Subdirectories are left as they are.
void SavedFiles::restore() const {
  for (const std::string& path : present()) std::filesystem::remove(path);
  for (const auto& [path, content] : files_) writeFile(path, content);
}

// Returns a finished list, so that restore does not remove files from a directory while iterating
// over it.
std::vector<std::string> SavedFiles::present() const {
  std::vector<std::string> paths;
  for (const std::string& directory : directories_) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      if (entry.is_regular_file()) paths.push_back(entry.path());
    }
  }
  return paths;
}

}  // namespace orn::test
