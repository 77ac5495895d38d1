// Looking keys up in both generations, and what a session knows of the documents.
#include "modules/common/search/index_reader.h"

#include "code/eheaders/access_bitmaps.h"
#include "code/eheaders/access_record.h"
#include "modules/common/store/keys.h"

namespace orn {

IndexReader& IndexReader::of(SystemCtlBlk& ctl) {
  if (!ctl.moduleState) ctl.moduleState = std::make_unique<IndexReader>(ctl);
  // The cast holds only as long as nothing but an IndexReader is put into moduleState.
  return static_cast<IndexReader&>(*ctl.moduleState);
}

IndexReader::IndexReader(SystemCtlBlk& ctl)
    : areas_(ctl),
      generations_(ctl.accessRecord->updateGeneration == kNoGenerationChar ? "P" : "PU") {
  for (const char generation : generations_) dictionaries_.emplace_back(ctl, generation);
  readLiveDocuments();
}

void IndexReader::readLiveDocuments() {
  const KOVDBAR& access = *controlBlock().accessRecord;
  AccessBitmapReader existing(controlBlock(), kExistingDocumentsItem);
  AccessBitmapReader deleted(controlBlock(), kDeletedDocumentsItem);
  SpanBitmap bitmap;
  for (std::uint32_t span = 0; span <= spanNumberOf(access.highestUpdateDocument); ++span) {
    existing.read(span, bitmap);
    SpanBits live(bitmap);
    // A stored span of deletions sets the flag, whether or not its documents are among the
    // existing ones. The bitmap is reused here, so the existing documents must already be in
    // `live`.
    hasDeleted_ |= deleted.read(span, bitmap) != SpanForm::None;
    live -= SpanBits(bitmap);
    live_.appendSpan(span, live);
    liveCount_ += live.count();
    // The count can only grow, so once it is too high the index is known to be damaged and the
    // other spans need not be read. The check after the loop also catches a count that is too low.
    if (liveCount_ > access.documentCount) break;
  }
  if (liveCount_ != access.documentCount) raiseDamaged({generations_.back(), "DOX"});
}

const DocumentLengths& IndexReader::lengths() {
  if (!lengths_) lengths_ = readLengths();
  return *lengths_;
}

DocumentLengths IndexReader::readLengths() {
  DocumentLengths lengths;
  std::vector<ListCursor> lists;
  openLists(kLengthsKey, lists);
  std::uint64_t total = 0;
  for (ListCursor& list : lists) {
    // Only the spans with live documents are read: the others may be most of the list.
    for (std::uint32_t wanted = live_.nextSpan(0); wanted != kNoSpan;) {
      // The list and the live spans take turns in skipping ahead. With live spans 2, 5, 9 and list
      // spans 2, 7, 9, span 2 is read, the seek to 5 gives 7, the next live span from 7 is 9, and
      // 9 is read.
      const std::uint32_t span = list.seek(wanted);
      if (span == kNoSpan) break;
      if (span == wanted) {
        list.forEachGroup(live_.span(span), [&](std::uint32_t index, ByteView packed) {
          forEachPosition(packed, [&](Position length) {
            lengths.set(span, index, length);
            total += length;
          });
        });
      }
      wanted = live_.nextSpan(span == wanted ? span + 1 : span);
    }
  }
  lengths.average = static_cast<double>(total) / liveCount_;
  return lengths;
}

void IndexReader::openLists(std::u16string_view key, std::vector<ListCursor>& lists) {
  for (KeyReader& dictionary : dictionaries_) {
    if (dictionary.find(key)) open(dictionary.list(), lists);
  }
}

void IndexReader::openLists(std::u16string_view prefix, const Chooser& choose,
                            std::vector<ListCursor>& lists) {
  // Relies on keys with a common prefix being adjacent in a dictionary. Stop ends only the current
  // generation: the next one starts again at the prefix, so `choose` may see the same key twice
  // and must not count on one ascending pass.
  for (KeyReader& dictionary : dictionaries_) {
    bool found = dictionary.findFirstFrom(prefix);
    for (; found && dictionary.key().starts_with(prefix); found = dictionary.next()) {
      const Choice choice = choose(dictionary.key());
      if (choice == Choice::Stop) break;
      if (choice == Choice::Take) open(dictionary.list(), lists);
    }
  }
}

bool IndexReader::holdsLiveDocument(std::u16string_view key) {
  for (KeyReader& dictionary : dictionaries_) {
    if (!dictionary.find(key)) continue;
    // This cursor is made directly and not through open, so openedLists_ stays as it is.
    ListCursor list(areas_, dictionary.list());
    for (auto span = list.seek(0); span < live_.endSpan(); span = list.seek(span + 1)) {
      if (!(list.documents() & live_.span(span)).empty()) return true;
    }
  }
  return false;
}

void IndexReader::open(const StoredList& list, std::vector<ListCursor>& lists) {
  if (openedLists_ == kMostLists) raise(Error::QueryTooDeep, "too many words");
  // Buffer numbers run from 1 to kBuffersPerSection and then start again at 1, so 0 is never given
  // out here. Cursors opened that far apart get the same number.
  lists.emplace_back(areas_, list, openedLists_++ % SystemCtlBlk::kBuffersPerSection + 1);
}

}  // namespace orn
