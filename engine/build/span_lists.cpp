// Moves single spans to and from document lists and session records.
#include "engine/build/span_lists.h"

namespace orn {
namespace {

// Carries spans between the Span type and the entries of list buffers and session records.
// SpanListReader holds one span at a time and uses its bookmark to go on from there, while
// SpanListWriter opens a list with its first span and adds the later ones to it. Sdmibuff stores a
// span under a key made of the item and the span number.
Span spanFrom(const SpanEntry& entry) {
  Span span{entry.number()};
  std::ranges::copy(entry.bitmap(), span.bitmap.begin());
  return span;
}

void storeSpan(const Span& span, SpanEntry entry) {
  entry.setNumber(span.number);
  entry.setValue(kNoSpanValue);
  std::ranges::copy(span.bitmap, entry.bitmap().begin());
}

}  // namespace

SpanListReader::SpanListReader(SystemCtlBlk& scb, DataSetName name, ListPosition list,
                               SpanBuffer& buffer, std::uint32_t readBuffer, ListFailure fail)
    : scb_(scb),
      name_(name),
      list_(list),
      buffer_(buffer),
      readBuffer_(readBuffer),
      fail_(std::move(fail)) {
  // For kNoList nothing is read, so the reader is at its end from the start.
  if (list != kNoList) read(ListRead::Start);
}

void SpanListReader::advance() {
  // Cleared first, so that current is null when no further span arrives.
  current_.reset();
  if (hasMore_) read(ListRead::Continue);
}

void SpanListReader::mergeInto(Span& span) {
  if (!current_ || current_->number != span.number) return;
  std::ranges::transform(span.bitmap, current_->bitmap, span.bitmap.begin(), std::bit_or<>());
  advance();
}

void SpanListReader::read(ListRead mode) {
  std::uint8_t rc = kRcDone;
  dsagspan(scb_, name_, rc, list_, mode, buffer_, bookmark_, {{ReadTag::Buffer, readBuffer_}});
  if (rc != kRcDone && rc != kRcPartial) fail_(rc);
  // kRcPartial is no failure here: it says that advance has more to read.
  hasMore_ = rc == kRcPartial;
  if (!buffer_.empty()) current_ = spanFrom(buffer_[0]);
}

void SpanListWriter::write(const Span& span) {
  buffer_.clear();
  storeSpan(span, buffer_.add(span.number));

  const ListWrite mode = position_ == kNoList ? ListWrite::NewList : ListWrite::SameList;
  ListPosition position = kNoList;
  std::uint8_t rc = kRcDone;
  if (dsapspan(scb_, name_, rc, mode, buffer_, position) != kRcDone) fail_(rc);
  // Only the first write sets the position, and from then on its value selects SameList.
  if (mode == ListWrite::NewList) position_ = position;
  documents_ += span.count();
}

SessionDataResult Sdmibuff::put(SystemCtlBlk& scb, std::string_view item, const Span& span) {
  SessionKey::numbered(item, span.number).writeHeader(record_);
  storeSpan(span, entry());
  return sdmput(scb, record_);
}

SessionDataResult Sdmibuff::get(SystemCtlBlk& scb, std::string_view item, std::uint32_t from,
                                std::optional<Span>& span) {
  span.reset();
  const SessionDataResult result =
      sdmget(scb, SessionKey::numbered(item, from), record_, GetType::AtOrAfter);
  // The record found at or after the key may belong to another item. Its key is therefore compared
  // with one built from the wanted item and the record's own span number; on a mismatch the span
  // stays empty although the result is ok.
  if (result.ok() && SessionKey::of(record_) == SessionKey::numbered(item, entry().number())) {
    span = spanFrom(entry());
  }
  return result;
}

}  // namespace orn
