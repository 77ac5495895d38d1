// Opening both generations of an index for a search.
#include "engine/session/full_access.h"

#include <algorithm>

#include "code/eheaders/control_record.h"
#include "code/eheaders/messages.h"
#include "code/eheaders/spans.h"
#include "code/eheaders/system_control_block.h"
#include "engine/session/access_bitmap_writer.h"
#include "platform/services/request_parameters.h"

namespace orn {
namespace {

constexpr char kPrimary = 'P';
constexpr char kUpdate = 'U';

struct DataSetToOpen {
  std::string_view kind;
  std::string_view primaryFailure;
  std::string_view updateFailure;
};
constexpr DataSetToOpen kDataSetsToOpen[] = {
    {"DIC", "AC222", "AC226"}, {"DOX", "AC223", "AC227"}, {"DIX", "AC224", "AC228"},
    {"DEX", "AC225", "AC229"}, {"COX", "AC230", "AC232"}, {"CAN", "AC235", "AC274"},
    {"FIX", "AC236", "AC276"}, {"DIL", "AC237", "AC277"},
};

// What the DOX control record of one generation says.
struct Figures {
  IndexStamp stamp{};
  std::uint32_t highestDocument = 0;
  ListPosition vacant = kNoList;  // the numbers that no document has
  ListPosition deletedInPrimaryRange = kNoList;
  ListPosition deletedInUpdateRange = kNoList;
  std::uint32_t deletedCount = 0;
};

struct DocumentList {
  char generation;
  ListPosition position;
};

// Gives the bitmaps of one document list for ascending spans.
class ListWalk {
 public:
  ListWalk(SystemCtlBlk& scb, DocumentList list) : scb_(scb), list_(list) {}

  // False when the list cannot be read.
  bool read(std::uint32_t span, SpanBitmap& bitmap) {
    bitmap.fill(0);
    for (;; ++next_) {
      if (next_ == spans_.count() && !refill()) return rc_ <= kRcPartial;
      const SpanEntry entry = spans_[next_];
      if (entry.number() == span) storeBytes(bitmap, 0, entry.bitmap());
      if (entry.number() >= span) return true;
    }
  }

 private:
  bool refill() {
    if (rc_ != kRcPartial) return false;
    dsagspan(scb_, DataSetName(list_.generation, "DOX"), rc_, list_.position, mode_, spans_);
    mode_ = ListRead::Continue;
    next_ = 0;
    return rc_ <= kRcPartial && !spans_.empty();
  }

  SystemCtlBlk& scb_;
  DocumentList list_;
  std::array<std::uint8_t, 1024> area_;
  SpanBuffer spans_{area_, "* NOT EXISTING *"};
  std::size_t next_ = 0;
  ListRead mode_ = ListRead::Start;
  std::uint8_t rc_ = kRcPartial;
};

class FullAccess {
 public:
  FullAccess(SystemCtlBlk& scb, char dataSets)
      : scb_(scb), record_(*scb.accessRecord), dataSets_(dataSets) {}

  bool run() {
    if (!open(kPrimary) || !readFigures(kPrimary, primary_, "AC260")) return false;
    if (!canAccountFor(scb_, kPrimary, primary_.highestDocument)) return fail("AC260");
    record_.primaryStamp = primary_.stamp;
    record_.highestPrimaryDocument = primary_.highestDocument;

    newest_ = primary_;
    if (hasUpdate() && !accessUpdate()) return false;
    record_.updateStamp = newest_.stamp;
    record_.highestUpdateDocument = newest_.highestDocument;
    scb_.deletedDocuments = newest_.deletedCount;
    if (listsAndMapsOnly()) scb_.deletedDocumentsSum += newest_.deletedCount;

    if (!buildBitmaps()) return fail("AC099");
    return record_.documentCount > 0 || fail("AC246", Severity::Warning);
  }

 private:
  bool hasUpdate() const { return record_.updateGeneration != kNoGenerationChar; }
  bool listsAndMapsOnly() const { return dataSets_ == KOVAccessMode::kListsAndMapsOnly; }

  bool fail(std::string_view id, Severity severity = Severity::Error) {
    kovputMsg(scb_, kAccessModule, id, severity);
    return false;
  }

  bool isWanted(std::string_view kind) const {
    if (kind == "DOX" || kind == "DIX" || kind == "DEX") return true;
    if (listsAndMapsOnly()) return false;
    if (kind == "COX") return record_.hasCox;
    if (kind == "CAN" || kind == "FIX") return record_.hasCanAndFix;
    return kind == "DIC" || dataSets_ == KOVAccessMode::kTwoDictionaries;
  }

  bool open(char generation) {
    for (const DataSetToOpen& dataSet : kDataSetsToOpen) {
      std::uint8_t rc = kRcDone;
      if (isWanted(dataSet.kind)) dsaopen(scb_, {generation, dataSet.kind}, rc, DataSetMode::Read);
      if (rc == kRcDone) continue;
      return fail(generation == kPrimary ? dataSet.primaryFailure : dataSet.updateFailure);
    }
    return true;
  }

  bool readFigures(char generation, Figures& figures, std::string_view failure) {
    std::uint8_t rc = kRcDone;
    dsagctl(scb_, DataSetName(generation, "DOX"), rc,
            {{control::kStamp, figures.stamp},
             {control::kHighestDocument, figures.highestDocument},
             {control::kVacantList, figures.vacant},
             {control::kDeletedPrimaryList, figures.deletedInPrimaryRange},
             {control::kDeletedUpdateList, figures.deletedInUpdateRange},
             {control::kDeletedCount, figures.deletedCount},
             {control::kSectionCount, record_.sectionCount},
             {control::kDocumentCount, record_.documentCount}});
    return rc == kRcDone || fail(failure);
  }

  // The update generation is the younger, and numbers its documents from the next span on.
  bool accessUpdate() {
    if (!open(kUpdate) || !readFigures(kUpdate, newest_, "AC268")) return false;
    if (newest_.stamp <= primary_.stamp) return fail("AC270");
    const std::uint32_t endOfPrimaryRange = primary_.highestDocument | (kDocumentsPerSpan - 1);
    if (newest_.highestDocument < endOfPrimaryRange) return fail("AC240");
    const std::uint32_t updateNumbers = newest_.highestDocument - endOfPrimaryRange;
    if (!canAccountFor(scb_, kUpdate, updateNumbers)) return fail("AC268");
    if (updateNumbers == 0) newest_.highestDocument = primary_.highestDocument;
    return true;
  }

  bool buildBitmaps() {
    if (listsAndMapsOnly() && newest_.deletedCount == 0) return true;
    const char newest = hasUpdate() ? kUpdate : kPrimary;
    const bool existingDone =
        listsAndMapsOnly() ||
        buildBitmap(kExistingDocumentsItem, {kPrimary, primary_.vacant}, {kUpdate, newest_.vacant});
    return existingDone &&
           buildBitmap(kDeletedDocumentsItem, {newest, newest_.deletedInPrimaryRange},
                       {kUpdate, newest_.deletedInUpdateRange});
  }

  bool buildBitmap(std::string_view item, DocumentList primaryRange, DocumentList updateRange) {
    const std::uint32_t primarySpans = primary_.highestDocument / kDocumentsPerSpan + 1;
    const std::uint32_t spans = newest_.highestDocument / kDocumentsPerSpan + 1;
    const bool listsTheOthers = item == kExistingDocumentsItem;

    AccessBitmapWriter writer(scb_, item, spans);
    ListWalk primaryWalk(scb_, primaryRange);
    ListWalk updateWalk(scb_, updateRange);
    SpanBitmap bitmap;
    for (std::uint32_t span = 0; span < spans; ++span) {
      if (!(span < primarySpans ? primaryWalk : updateWalk).read(span, bitmap)) return false;
      if (listsTheOthers) {
        for (std::uint8_t& byte : bitmap) byte = ~byte;
      }
      writer.add(bitmap);
    }
    writer.finish();
    return true;
  }

  SystemCtlBlk& scb_;
  KOVDBAR& record_;
  char dataSets_;
  Figures primary_;
  Figures newest_;  // the update generation's, or the primary's when there is none
};

}  // namespace

bool accessFully(SystemCtlBlk& scb, char dataSets) { return FullAccess(scb, dataSets).run(); }

}  // namespace orn
