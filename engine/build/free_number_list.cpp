// Writes the list of free numbers of a reorganised generation.
#include "engine/build/free_number_list.h"

namespace orn {
namespace {

// Writes free spans while counting the documents between them. A span with no document only raises
// heldBack_; the next document, told by add or implied by skipTo, writes those spans out first,
// which keeps the list ascending. Whatever is still held back at finish is dropped.
Span entirelyFree(std::uint32_t number) {
  Span span{number};
  span.bitmap.fill(0xFF);
  return span;
}

std::uint32_t highestInUse(const Span& free) {
  std::uint32_t document = lastOfSpan(free.firstDocument());
  while (hasDocument(free.bitmap, document)) --document;
  return document;
}

}  // namespace

void FreeNumberList::add(const Span& free) {
  skipTo(free.number);
  const std::uint32_t freeNumbers = free.count();
  if (freeNumbers == kDocumentsPerSpan) {
    ++heldBack_;
  } else {
    writeHeldBackSpans();
    if (freeNumbers > 0) writer_.write(free);
    documents_ += kDocumentsPerSpan - freeNumbers;
    highestDocument_ = highestInUse(free);
  }
  ++nextSpan_;
}

void FreeNumberList::skipTo(std::uint32_t span) {
  if (span <= nextSpan_) return;
  writeHeldBackSpans();
  documents_ += (span - nextSpan_) * kDocumentsPerSpan;
  highestDocument_ = span * kDocumentsPerSpan - 1;
  nextSpan_ = span;
}

void FreeNumberList::finish() {
  // Span 0 belongs to the range even when no document is left.
  if (documents_ == 0) writer_.write(entirelyFree(0));
}

void FreeNumberList::writeHeldBackSpans() {
  // With nextSpan_ 7 and heldBack_ 2 this writes span 5, then 6.
  for (; heldBack_ > 0; --heldBack_) writer_.write(entirelyFree(nextSpan_ - heldBack_));
}

}  // namespace orn
