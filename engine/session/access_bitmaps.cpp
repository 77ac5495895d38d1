// The document bitmaps of an access in session data.
//
// An item is a chain of records of up to 1024 bytes (little-endian):
//
//    0  the header of a session-data record; the block number is the sequence number
//   28  record 0: the number of records behind it
//   30  data of the later records
//   32  record 0 of ACCSOCCL: "F"
//   36  record 0 of ACCSOCCL: the index name
//   50  data of record 0
//
// The data are groups of up to 32 spans, each a header and then the parts of its spans. Neither is
// ever split between records. A position is a sequence number (2) and an offset (2).
//
//   group header   span count (2), zero (2), position of the next header or zeros, then for each
//                  span its first document number (4), the position of its part, zero (4)
//   span part      zero (10), form (1), n - 1 (1), the bitmap's first n bytes; the rest are zero.
//                  The forms "0" and "1" have a zero byte in the place of all that follows them.
#include "code/eheaders/access_bitmaps.h"

#include <algorithm>

#include "code/eheaders/access_record.h"
#include "code/eheaders/system_control_block.h"
#include "engine/session/access_bitmap_writer.h"

namespace orn {
namespace {

constexpr std::size_t kFurtherRecords = 28;
constexpr std::uint16_t kLaterData = 30;
constexpr std::size_t kFullMark = 32;
constexpr std::size_t kIndexName = 36;
constexpr std::uint16_t kFirstData = 50;
constexpr std::uint16_t kNoSequence = 0xFFFF;

constexpr std::uint32_t kSpansPerGroup = 32;
constexpr std::size_t kNextGroup = 4;
constexpr std::size_t kSpanItems = 8;
constexpr std::size_t kSpanItemSize = 12;
constexpr std::size_t kPartPosition = 4;  // in a span item

constexpr std::size_t kForm = 10;
constexpr std::size_t kLastByteIndex = 11;
constexpr std::size_t kPartBitmap = 12;

constexpr SpanBitmap kNoDocuments{};
constexpr SpanBitmap kAllDocuments = [] {
  SpanBitmap bitmap;
  bitmap.fill(0xFF);
  return bitmap;
}();

std::size_t spanItemOf(std::uint32_t span) {
  return kSpanItems + span % kSpansPerGroup * kSpanItemSize;
}

void storePosition(ByteSpan bytes, std::size_t offset, ChainPosition position) {
  storeLE<std::uint16_t>(bytes, offset, position.block);
  storeLE<std::uint16_t>(bytes, offset + sizeof position.block, position.offset);
}

ChainPosition loadPosition(ByteView bytes, std::size_t offset) {
  return {loadLE<std::uint16_t>(bytes, offset),
          loadLE<std::uint16_t>(bytes, offset + sizeof ChainPosition::block)};
}

SpanForm formOf(BitmapView bitmap) {
  if (asText(bitmap) == asText(kNoDocuments)) return SpanForm::None;
  return asText(bitmap) == asText(kAllDocuments) ? SpanForm::All : SpanForm::Explicit;
}

SessionKey keyOf(const SystemCtlBlk& scb, std::string_view item) {
  return SessionKey::block(scb.accessRecord ? scb.accessRecord->sessionNumber : 0, item);
}

}  // namespace

AccessBitmapWriter::AccessBitmapWriter(SystemCtlBlk& scb, std::string_view item,
                                       std::uint32_t spanCount)
    : scb_(scb), key_(keyOf(scb, item)), spanCount_(spanCount), current_{.used = kFirstData} {
  if (item != kExistingDocumentsItem) return;
  current_.bytes[kFullMark] = 'F';
  std::ranges::copy(scb.accessRecord->indexName, current_.bytes.begin() + kIndexName);
}

void AccessBitmapWriter::add(BitmapView bitmap) {
  if (span_ % kSpansPerGroup == 0) beginGroup();

  const SpanForm form = formOf(bitmap);
  const std::size_t length =
      form == SpanForm::Explicit ? asText(bitmap).find_last_not_of('\0') + 1 : 0;
  const ChainPosition position = reserve(kPartBitmap + length, "AC203");
  const ByteSpan part = ByteSpan(current_.bytes).subspan(position.offset);
  part[kForm] = static_cast<std::uint8_t>(form);
  part[kLastByteIndex] = length == 0 ? 0 : length - 1;
  storeBytes(part, kPartBitmap, bitmap.first(length));

  storeLE<std::uint32_t>(groupHeader(), spanItemOf(span_), span_ * kDocumentsPerSpan);
  storePosition(groupHeader(), spanItemOf(span_) + kPartPosition, position);
  ++span_;
}

void AccessBitmapWriter::beginGroup() {
  const std::uint32_t spans = std::min(kSpansPerGroup, spanCount_ - span_);
  const ChainPosition position = reserve(kSpanItems + spans * kSpanItemSize, "AC202");
  if (group_) storePosition(groupHeader(), kNextGroup, position);
  storeHeld("AC211");
  group_ = position;
  storeLE<std::uint16_t>(groupHeader(), 0, spans);
}

ChainPosition AccessBitmapWriter::reserve(std::size_t length, std::string_view stepId) {
  if (length > current_.bytes.size() - current_.used) {
    if (group_ && group_->block == current_.sequence) {
      held_ = current_;
    } else if (store(current_).failed()) {
      g_abend_func(scb_, "AC200", stepId);
    }
    const auto sequence = static_cast<std::uint16_t>(current_.sequence + 1);
    if (sequence == kNoSequence) g_abend_func(scb_, "AC200", stepId);
    current_ = {.sequence = sequence, .used = kLaterData};
  }
  const ChainPosition position{current_.sequence, current_.used};
  current_.used += length;
  return position;
}

ByteSpan AccessBitmapWriter::groupHeader() {
  return ByteSpan(held_ ? held_->bytes : current_.bytes).subspan(group_->offset);
}

SessionDataResult AccessBitmapWriter::store(Record& record) {
  const ByteSpan used = ByteSpan(record.bytes).first(record.used);
  key_.withBlock(record.sequence).writeHeader(used);
  return sdmput(scb_, used);
}

void AccessBitmapWriter::storeHeld(std::string_view abendId) {
  if (held_ && store(*held_).failed()) {
    g_abend_func(scb_, abendId,
                 "seq=" + std::to_string(held_->sequence) +
                     " reclen=" + std::to_string(held_->bytes.size() - held_->used) + " ");
  }
  held_.reset();
}

void AccessBitmapWriter::finish() {
  if (store(current_).failed()) g_abend_func(scb_, "AC200", "AC215");
  storeHeld("AC217");
  if (current_.sequence == 0) return;

  Record first;
  const SessionDataResult read = sdmget(scb_, key_, first.bytes);
  if (!read.ok()) g_abend_func(scb_, "AC300");
  first.used = read.length;
  storeLE<std::uint16_t>(first.bytes, kFurtherRecords, current_.sequence);
  if (store(first).failed()) g_abend_func(scb_, "AC200", "AC216");
}

AccessBitmapReader::AccessBitmapReader(SystemCtlBlk& scb, std::string_view item)
    : scb_(scb), groupPosition_{0, kFirstData} {
  const SessionKey nothingYet = keyOf(scb, item).withBlock(kNoSequence);
  nothingYet.writeHeader(groupRecord_);
  nothingYet.writeHeader(partRecord_);
}

// The header of the span's group; empty when there is no such group.
ByteView AccessBitmapReader::groupOf(std::uint32_t span) {
  const std::uint32_t wanted = span / kSpansPerGroup;
  if (wanted < group_) {
    group_ = 0;
    groupPosition_ = {0, kFirstData};
  }
  for (;; ++group_) {
    const ByteView header = sd_pointing(scb_, groupRecord_, groupRecord_, groupPosition_).bytes;
    if (header.empty() || group_ == wanted) return header;
    const ChainPosition next = loadPosition(header, kNextGroup);
    if (next.offset == 0) return {};
    groupPosition_ = next;
  }
}

SpanForm AccessBitmapReader::read(std::uint32_t span, BitmapSpan bitmap) {
  std::ranges::fill(bitmap, 0);
  const ByteView header = groupOf(span);
  if (header.empty() || span % kSpansPerGroup >= loadLE<std::uint16_t>(header, 0)) {
    return SpanForm::None;
  }
  const ChainPosition position = loadPosition(header, spanItemOf(span) + kPartPosition);
  const ByteView part = sd_pointing(scb_, partRecord_, partRecord_, position).bytes;
  const auto form = static_cast<SpanForm>(loadLE<std::uint8_t>(part, kForm));
  if (form == SpanForm::All) storeBytes(bitmap, 0, kAllDocuments);
  if (form == SpanForm::Explicit) {
    storeBytes(bitmap, 0, slice(part, kPartBitmap, loadLE<std::uint8_t>(part, kLastByteIndex) + 1));
  }
  return form;
}

}  // namespace orn
