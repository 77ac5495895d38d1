// The reply to a search, written from its result lists.
#include "code/headers/search/result_list.h"

#include <algorithm>

#include "platform/services/buffer.h"
#include "platform/services/errors.h"
#include "search/trace.h"

namespace orn {
namespace {

// A reply consists of an index group with one result for each list, followed by a global group
// with the number of documents delivered. A plain list has its documents at hand, while a
// session-bound list fetches them slice by slice as it is written. Its count may be asked for only
// after the last slice, so the index data must be written before the global data. The combined
// list writes several lists into one index group and adds up their counts.
void writeGlobalGroup(KOVBuffer& reply, std::uint32_t delivered, KOVIntQueryInterface* query) {
  reply.startGroup(Item::GlobalData);
  reply.putULong(Item::TotalDelivered, delivered);
  if (delivered > 0 && query) query->writeGlobalData(reply);
  reply.endGroup(Item::GlobalData);
}

}  // namespace

void KOVDocFreqList::write(KOVBuffer& reply) const {
  reply.startGroup(Item::DocumentFrequencies);
  for (const Pair& pair : pairs_) {
    NoFlushRegion together(reply);
    reply.putUShort(Item::TermKey, pair.termKey);
    reply.putULong(Item::Frequency, pair.frequency);
  }
  reply.endGroup(Item::DocumentFrequencies);
}

KOVSRL::KOVSRL(KOVQZEnvironment&)
    : result_(std::make_unique<InternalResult>()),
      documents_(std::make_unique<KOVFoundDocumentList>()) {}

void KOVSRL::set_pDocumentList(std::unique_ptr<KOVFoundDocumentList> documents) {
  // The list must not be null, since the count and the cursor use it without a test.
  documents_ = std::move(documents);
  cursor_ = 0;
}

KOVDocFreqList* KOVSRL::get_pDocFreqList() {
  // The first call creates the list, and its mere existence makes writeHits write a frequency
  // group when documents were delivered.
  if (!frequencies_) frequencies_.emplace();
  return &*frequencies_;
}

void KOVSRL::requireComplete() const {
  if (!complete_) raise(Error::ResultListIncomplete);
}

std::uint32_t KOVSRL::getNumberOfDocuments() const {
  // A failed search counts as 0 documents even when the list is incomplete, so a list with an
  // error does not stop the combined count.
  if (status_ != 0) return 0;
  requireComplete();
  return documents_->documentCount();
}

const KOVFoundDocument* KOVSRL::getNextDocument() {
  const KOVFoundDocumentList::Documents& documents = documents_->documents();
  if (documents.empty()) return nullptr;
  requireComplete();
  return cursor_ < documents.size() ? documents[cursor_++].get() : nullptr;
}

void KOVSRL::write(KOVBuffer& reply) {
  SearchTrace trace(SearchClass::ResultList, "write");
  reply.startGroup(Item::IndexGroup);
  writeIndexRelatedData(reply);
  reply.endGroup(Item::IndexGroup);
  writeGlobalGroup(reply, getNumberOfDocuments(), query_.get());
}

void KOVSRL::writeIndexRelatedData(KOVBuffer& reply) {
  SearchTrace trace(SearchClass::ResultList, "writeIndexRelatedData");
  reply.startGroup(Item::IndexResult);
  reply.putChars(Item::IndexName, index_.view());
  reply.putUShort(Item::SearchStatus, status_);
  if (status_ == 0) {
    trace.note(" maximum number of found documents ", result_->hitCount);
    reply.putULong(Item::ReportedCount, documents_->reportedCount());
    reply.putULong(Item::HitCount, result_->hitCount);
    if (result_->hitCount > 0) {
      writeHits(reply);
    } else {
      // With no hits, no slice is ever fetched, and without this line the count for the global
      // group would raise in a session-bound list.
      complete_ = true;
    }
    trace.note(" actual number of found documents ", documents_->documentCount());
  }
  reply.endGroup(Item::IndexResult);
}

void KOVSRL::writeHits(KOVBuffer& reply) {
  if (query_) query_->writeIndexRelatedData(reply);
  writeDIDList(reply);
  // This has to follow writeDIDList, which completes a session-bound list. The count sent next is
  // that of the documents delivered, whereas the caller has already sent the hits found.
  const std::uint32_t delivered = getNumberOfDocuments();
  reply.putULong(Item::HitCount, delivered);
  if (delivered > 0 && frequencies_) frequencies_->write(reply);
}

void KOVSRL::writeDIDList(KOVBuffer& reply) { documents_->write(reply); }

KOVSessionBoundSRL::KOVSessionBoundSRL(KOVQZEnvironment& environment) : KOVSRL(environment) {
  // Until the last slice has been fetched, asking for the count raises, unless the search failed.
  complete_ = false;
}

bool KOVSessionBoundSRL::getNextSlice(std::uint32_t count) {
  SearchTrace trace(SearchClass::SessionBoundResultList, "getNextSlice");
  const std::uint32_t hitCount = get_pIntSRL()->hitCount;
  // Completion is noticed only by the call after the last slice, so a caller has to go on until it
  // gets false.
  if (fetched_ >= hitCount) {
    complete_ = true;
    return false;
  }
  // Slices are numbered from 1 and include both ends: 250 hits in steps of 100 give 1 to 100, 101
  // to 200 and 201 to 250. Taking the minimum with the hits left also keeps the sum from
  // overflowing.
  const std::uint32_t last = fetched_ + std::min(count, hitCount - fetched_);
  get_pDocumentList()->removeAll();
  get_pIntQuery()->getSlice(*this, fetched_ + 1, last);
  // This moves on only after getSlice has returned, so a slice that raised is not counted as
  // fetched.
  fetched_ = last;
  return true;
}

void KOVSessionBoundSRL::writeDIDList(KOVBuffer& reply) {
  SearchTrace trace(SearchClass::SessionBoundResultList, "writeDIDList");
  while (getNextSlice(kSliceSize)) get_pDocumentList()->write(reply);
  // A later call starts again from the first hit.
  fetched_ = 0;
  if (get_pIntQuery()) get_pIntQuery()->slicesDone();
}

void KOVListOfSRLs::write(KOVBuffer& reply) {
  SearchTrace trace(SearchClass::ListOfResultLists, "write");
  reply.startGroup(Item::IndexGroup);
  writeIndexData(reply);
  writeGlobalData(reply);
}

void KOVListOfSRLs::writeIndexData(KOVBuffer& reply) {
  SearchTrace trace(SearchClass::ListOfResultLists, "writeIndexData");
  for (const auto& list : lists_) list->writeIndexRelatedData(reply);
}

void KOVListOfSRLs::writeGlobalData(KOVBuffer& reply) {
  SearchTrace trace(SearchClass::ListOfResultLists, "writeGlobalData");
  // This closes the group that write opened, so the method must not be called without that start.
  reply.endGroup(Item::IndexGroup);
  // The first list whose search succeeded lends its query for the global data; if there is none,
  // just the count is written.
  const auto searched = std::find_if(lists_.begin(), lists_.end(),
                                     [](const auto& list) { return list->status() == 0; });
  writeGlobalGroup(reply, getDocumentCount(),
                   searched == lists_.end() ? nullptr : (*searched)->get_pIntQuery());
}

std::uint32_t KOVListOfSRLs::getDocumentCount() const {
  SearchTrace trace(SearchClass::ListOfResultLists, "getDocumentCount");
  std::uint32_t count = 0;
  for (const auto& list : lists_) count += list->getNumberOfDocuments();
  trace.note("document count= ", count);
  return count;
}

KOVSRL& KOVListOfSRLs::currentList() const {
  // This raises when the cursor is past the last list, and so also when there are no lists.
  if (cursor_ >= lists_.size()) raise(Error::NoResultList);
  return *lists_[cursor_];
}

const KOVFoundDocument* KOVListOfSRLs::getNextDocument() {
  SearchTrace trace(SearchClass::ListOfResultLists, "getNextDocument");
  if (const KOVFoundDocument* document = currentList().getNextDocument()) return document;
  ++cursor_;
  return currentList().getNextDocument();
}

}  // namespace orn
