// Builds the two id maps of the generation that a collection writes.
#include "code/eheaders/collection.h"
#include "code/eheaders/collection_files.h"
#include "code/eheaders/logical_files.h"
#include "engine/build/id_map_streams.h"

namespace orn {
namespace {

constexpr ReasonId kNoStorage = "UP401";
constexpr ReasonId kDexOpen = "UP402";
constexpr ReasonId kDixOpen = "UP403";
constexpr ReasonId kWorkFileOpen = "UP404";
constexpr ReasonId kOldDexRead = "UP405";
constexpr ReasonId kOldDixRead = "UP406";
constexpr ReasonId kWorkFileRead = "UP407";
constexpr ReasonId kDexWrite = "UP408";
constexpr ReasonId kDixWrite = "UP409";
constexpr ReasonId kDataSetsClose = "UP411";
constexpr ReasonId kWorkFileClose = "UP412";
constexpr ReasonId kSortCreate = "UP413";
constexpr ReasonId kSortPut = "UP414";
constexpr ReasonId kSortGet = "UP415";

class IdMapUpdate {
 public:
  explicit IdMapUpdate(const CollectionContext& context)
      : scb_(context.scb),
        hasOldMaps_(hasUpdateGeneration(*scb_.accessRecord)),
        targetDix_(scb_.commonWorkArea->dbd.targetGeneration, "DIX"),
        targetDex_(scb_.commonWorkArea->dbd.targetGeneration, "DEX"),
        sort_(startIdSort(scb_, kSortCreate)),
        readStorage_(takeBuffer(context.table)),
        dix_(scb_, targetDix_, takeBuffer(context.table), "*DSAGINEX BUFFER", kDixWrite),
        dex_(scb_, targetDex_, takeBuffer(context.table), "*DSAPEXIN BUFFER", kDexWrite) {}

  void run() {
    // Comes before openMaps(), so that a missing work file fails the step before a target is
    // created.
    const std::unique_ptr<KOVFstream> documents = openDocuments();
    openMaps();

    // The new numbers lie above all old ones, so the DIX needs no merge.
    if (hasOldMaps_) copyOldDix();
    // Also fills sort_ for mergeDex(). SortedIds fetches a record as soon as it is built, so every
    // put must be done by then.
    addDocuments(*documents);
    dix_.flush();
    require(documents->close(), kWorkFileClose);
    g_ferase(scb_, kIndexedFile.name);

    mergeDex();
    dex_.flush();
    if (removedFile_) require(removedFile_->close(), kWorkFileClose);
  }

 private:
  static ByteSpan takeBuffer(Pavalct& table) {
    const ByteSpan storage = table.take(IdMapBuffer::kMaxSize, KovAllocationType::Step);
    require(!storage.empty(), kNoStorage);
    return storage;
  }

  std::unique_ptr<KOVFstream> openDocuments() {
    std::unique_ptr<KOVFstream> file = g_fopen(scb_, kIndexedFile.name, "rb");
    require(file != nullptr, kWorkFileOpen);
    kIndexedFile.skipHeader(*file);
    require(!file->fail(), kWorkFileRead);
    return file;
  }

  void openMaps() {
    createDataSet(scb_, targetDix_, kDixOpen, kDixWrite);
    createDataSet(scb_, targetDex_, kDexOpen, kDexWrite);
    if (!hasOldMaps_) return;
    openDataSet(scb_, "UDIX", DataSetMode::Read, kDixOpen);
    openDataSet(scb_, "UDEX", DataSetMode::Read, kDexOpen);
  }

  void copyOldDix() {
    // Works in readStorage_, as the reader in mergeDex() does later. This one is gone by then, so
    // the two do not overlap.
    MapInput<DixBuffer> old(scb_, "UDIX", readStorage_);
    for (old.advance(kOldDixRead); old.current(); old.advance(kOldDixRead)) {
      dix_.add(*old.current());
    }
  }

  void addDocuments(KOVFstream& file) {
    DocumentFile::IdStorage id;
    while (const std::optional<IdMapEntry> document = DocumentFile::read(file, id)) {
      dix_.add(*document);
      putToIdSort(*sort_, *document, kSortPut);
    }
    // An empty result ends the loop, whether the file is at its end or a read failed; this tells
    // the two apart.
    require(!file.fail(), kWorkFileRead);
  }

  void mergeDex() {
    SortedIds added(*sort_, scb_.keySeparator, kSortGet,
                    [this](std::uint32_t number) { removeSuperseded(number); });
    // Without old maps it is not advanced, so current() stays null and the merge sees a stream
    // that has ended.
    MapInput<DexBuffer> old(scb_, "UDEX", readStorage_);
    added.advance();
    if (hasOldMaps_) old.advance(kOldDexRead);

    // With A/12 and C/14 added and A/3 and B/4 old, the DEX gets A/12, B/4 and C/14. On equal keys
    // the new entry takes the place of the old one, and both streams move on.
    while (added.current() || old.current()) {
      const int order = compare(added.current(), old.current());
      // Written before either stream advances, as advancing ends the validity of the entry.
      dex_.add(order <= 0 ? *added.current() : *old.current());
      if (order <= 0) added.advance();
      if (order >= 0) old.advance(kOldDexRead);
    }
  }

  // The end of a stream comes after every entry.
  int compare(const IdMapEntry* a, const IdMapEntry* b) const {
    // Two ended streams do not get here, because the loop in mergeDex() has stopped by then. A
    // single ended stream loses to the other and so is not advanced again.
    if (a == nullptr || b == nullptr) return a == nullptr ? 1 : -1;
    return compareIdKeyParts(a->id, b->id, scb_.keySeparator);
  }

  // A document that the DEX does not lead to could never be deleted, so it goes now.
  void removeSuperseded(std::uint32_t number) {
    // Opened at the first superseded number, and for appending, so that numbers already in the
    // file stay there.
    if (!removedFile_) removedFile_ = g_fopen(scb_, kRemovedFile.name, "ab");
    require(removedFile_ != nullptr, kWorkFileOpen);
    kRemovedFile.write(*removedFile_, number);
    // For a new index, DocumentRemoval looks at this counter to decide whether the removed file
    // has to be sorted.
    ++scb_.commonWorkArea->cso.superseded;
  }

  // Members are initialised in this order. scb_ comes first because the target names, the sort and
  // both outputs are built from it.
  SystemCtlBlk& scb_;
  bool hasOldMaps_;
  DataSetName targetDix_;
  DataSetName targetDex_;
  RecordSortPtr sort_;
  ByteSpan readStorage_;
  MapOutput<DixBuffer> dix_;
  MapOutput<DexBuffer> dex_;
  std::unique_ptr<KOVFstream> removedFile_;
};

}  // namespace

std::uint32_t biUp44(const CollectionContext& context, Pavseqrb& result) {
  g_ctrace(context.scb, "UP400", {}, TraceLevel::Entry);
  // The object is built inside the step, so a failure in its constructor, such as missing storage,
  // is reported like one in run().
  const auto failure = runStep(context.scb, kDataSetsClose, [&] { IdMapUpdate(context).run(); });
  if (failure) {
    g_ctrace(context.scb, failure->reason.view(), {}, TraceLevel::Error);
    result.fail(failure->reason, failure->code);
  }
  g_ctrace(context.scb, "UP499", {}, TraceLevel::Exit);
  return failure ? failure->code : 0;
}

}  // namespace orn
