// The data-set readers and the modules' own decoders, under searches, updates and reorganisations.
//
// An input damages the files of a sound index, the small ones beside the data sets included:
//
//   index     1 byte: a word or an n-gram index; only 2 is the large, slow one
//   function  1 byte: what follows the searches; mostly nothing, which is much quicker
//   edits, each:
//     file    1 byte
//     place   2 bytes, counting only what is not padding
//     length  1 byte: 1 to 4 bytes follow and overwrite; 0xFF cuts the file off instead
#include "code/headers/indexing/index_factory.h"
#include "code/headers/indexing/index_file_service.h"
#include "code/headers/indexing/index_interface.h"
#include "tests/fuzz/target.h"
#include "tests/support/query_items.h"
#include "tests/support/sample_index.h"

namespace orn::test {
namespace {

constexpr std::uint8_t kUpdate = 1;
constexpr std::uint8_t kReorganise = 2;
constexpr std::uint8_t kCleanUp = 3;
constexpr std::uint8_t kCut = 0xFF;
constexpr std::size_t kLine = 32;

struct IndexFile {
  IndexFile(std::string path, const Bytes& sound) : path(std::move(path)), sound(sound) {
    for (std::size_t at = 0; at < sound.size(); ++at) {
      const std::size_t line = at - at % kLine;
      if (sound[at] != 0 && (lines.empty() || lines.back() != line)) lines.push_back(line);
    }
  }

  std::size_t offsetOf(std::uint16_t place) const {
    return lines[place / kLine % lines.size()] + place % kLine;
  }

  std::string path;
  Bytes sound;
  std::vector<std::size_t> lines;  // where those start that are not all zeros
};

class DamagedIndex {
 public:
  DamagedIndex(const TestInstance& instance, const char* name, KOVIndexType type, int documents)
      : instance_(instance), id_(name), info_(instance.infoFor(name, type)) {
    makeSampleIndex(instance, name, type, documents);
    for (const auto& query : sampleQueries(type))
      queries_.push_back(searchCommandData(name, query));
    saved_.emplace(std::vector{info_.get_dataPath().str(), info_.get_workPath().str()});
    for (const auto& [path, content] : saved_->byPath()) {
      if (!content.empty()) files_.emplace_back(path, content);
    }
  }

  // For each file, an edit in its middle that writes what stands there already.
  std::vector<Bytes> harmlessEdits() const {
    std::vector<Bytes> edits;
    for (const IndexFile& file : files_) {
      const std::uint16_t place = file.lines.size() / 2 * kLine;
      Bytes edit = {static_cast<std::uint8_t>(edits.size())};
      appendLE<std::uint16_t>(edit, place);
      edit.insert(edit.end(), {0, file.sound[file.offsetOf(place)]});
      edits.push_back(edit);
    }
    return edits;
  }

  bool run(std::uint8_t function, ByteView edits) {
    const auto damaged = edited(edits);
    for (const auto& [file, content] : damaged) writeFile(file->path, content);
    reloadAdminFile();
    bool accepted = true;
    for (const Bytes& query : queries_) accepted &= searchSucceeds(instance_.environment(), query);
    endKeptSessions();
    if (function >= kUpdate && function <= kCleanUp) {
      accepted &= succeeds([&] { perform(function); });
      saved_->restore();
    } else {
      for (const auto& [file, content] : damaged) writeFile(file->path, file->sound);
    }
    return accepted;
  }

 private:
  std::map<const IndexFile*, Bytes> edited(ByteView edits) const {
    std::map<const IndexFile*, Bytes> contents;
    for (ByteReader in(edits); in.remaining() >= 4;) {
      const IndexFile& file = files_[in.le<std::uint8_t>() % files_.size()];
      std::size_t offset = file.offsetOf(in.le<std::uint16_t>());
      const auto length = in.le<std::uint8_t>();
      Bytes& content = contents.try_emplace(&file, file.sound).first->second;
      if (length == kCut) content.resize(std::min(offset, content.size()));
      for (const auto byte : in.bytes(std::min<std::size_t>(length % 4 + 1, in.remaining()))) {
        if (offset < content.size()) content[offset++] = byte;
      }
    }
    return contents;
  }

  void perform(std::uint8_t function) const {
    const auto index = KOVIndexFactory::createIndex(instance_.environment(), id_, KOV_FOREGROUND);
    if (function == kUpdate) index->updateIndex(index->get_pCEP()->get_updateController());
    if (function == kReorganise) index->forcedReorg();
    if (function == kCleanUp) index->forcedCleanUp();
    KOVDETDocEntryList messages;
    index->getIndexingMSGS(messages);
  }

  // They hold what they have read. Dropping a generation, even one that is not there, ends them.
  void endKeptSessions() const {
    KOVIndexFactory::getIndexFileService(instance_.environment(), info_)
        ->dropUpdateGeneration(kGeneration2);
  }

  void reloadAdminFile() const {
    MasterCache& cache = instance_.tables().masterCache;
    MasterCache::Cursor entry(cache);
    require(cache.locate(id_, entry), "the index is in the cache");
    cache.elementAt(entry).set_reloadFlag(true);
  }

  const TestInstance& instance_;
  KOVIndexID id_;
  KOVIndexInfo info_;
  std::vector<Bytes> queries_;
  std::optional<SavedFiles> saved_;
  std::vector<IndexFile> files_;
};

class DataSets : public FuzzTarget {
 public:
  std::vector<Bytes> seeds() override {
    std::vector<Bytes> seeds;
    for (const std::uint8_t index : {0, 1, 2}) {
      for (const std::uint8_t function : {kUpdate, kReorganise, kCleanUp}) {
        seeds.push_back({index, function});
      }
      for (const Bytes& edit : indexes_[index].harmlessEdits()) {
        seeds.push_back({index, 0});
        appendBytes(seeds.back(), edit);
      }
    }
    return seeds;
  }

  bool run(ByteView input) override {
    if (input.size() < 2) return false;
    const std::size_t index = input[0] < std::size(indexes_) ? input[0] : input[0] % 2;
    return indexes_[index].run(input[1], input.subspan(2));
  }

 private:
  TestInstance instance_{{}, realModules()};
  DamagedIndex indexes_[3] = {{instance_, "WORDS", kInflectionIndex, 20},
                              {instance_, "GRAMS", kCaseNgramIndex, 20},
                              {instance_, "SPANS", kLinguisticIndex, 2060}};
};

}  // namespace

std::unique_ptr<FuzzTarget> makeDataSetsTarget() { return std::make_unique<DataSets>(); }

}  // namespace orn::test
