// dsapspan: writes document lists.
#include "engine/datasets/span_lists.h"

namespace orn {
namespace {

// Packs one span per call into the pending record of a document list. dsapspan checks the mode and
// finds the writer; put then encodes the entry in a local array, since its size must be known
// before a place in the record is taken. Span numbers and bitmaps are both stored in the shortest
// form that suits them. The writer remembers the last span and whether the list carries values, so
// that a later call can extend the list.
void writeSpanNumber(std::uint32_t number, ByteWriter& out) {
  if (number <= 0x7F) {
    out.byte(number);
  } else if (number <= 0x3FFF) {
    out.be<std::uint16_t>(dox::kTwoByteNumber << 8 | number);
  } else {
    out.byte(dox::kThreeByteNumber | number >> 16);
    out.be<std::uint16_t>(number);
  }
}

// Most bitmaps are nearly empty, so they are searched eight bytes at a time.
void writeBitmap(BitmapView bitmap, ByteWriter& out) {
  // The limit is tested once per word, so a count of kWholeBitmap - 1 can still grow by eight
  // pairs.
  std::array<std::uint8_t, 2 * (dox::kWholeBitmap + 8)> pairs;
  std::size_t count = 0;
  for (std::size_t word = 0; word < bitmap.size() && count < dox::kWholeBitmap; word += 8) {
    for (auto bits = loadLE<std::uint64_t>(bitmap, word); bits != 0; ++count) {
      // The little-endian load puts the first byte lowest. With bits = 0x50000 there are 16
      // trailing zeros, so byte 2 is stored with its value 5 and then cleared.
      const unsigned byte = std::countr_zero(bits) / 8;
      pairs[2 * count] = word + byte;
      pairs[2 * count + 1] = bitmap[word + byte];
      bits &= ~(std::uint64_t{0xFF} << 8 * byte);
    }
  }
  // From here on pairs would be no shorter than the bitmap itself.
  if (count >= dox::kWholeBitmap) {
    out.byte(dox::kWholeBitmap);
    out.bytes(bitmap);
  } else {
    out.byte(count);
    out.bytes(ByteView(pairs).first(2 * count));
  }
}

}  // namespace

ListPosition SpanWriter::put(const SpanEntry& span, bool startsList) {
  const bool hasValue = span.value() != kNoSpanValue;
  if (span.number() > kMaxSpanNumber) abend("DS016");
  // The head says once for the whole list whether entries carry values, so they can't be mixed.
  if (!startsList && (!hasPendingRecord() || hasValue != carriesValues_)) abend("DS017");
  start();
  carriesValues_ = hasValue;
  requireUsable();
  if (!startsList && span.number() <= lastSpan_) refuse("DS16A");

  std::array<std::uint8_t, SpanEntry::kSize + 1> encoded;
  ByteWriter out(encoded);
  if (startsList) out.byte(hasValue ? dox::kListHeadWithValues : dox::kListHead);
  writeSpanNumber(span.number(), out);
  if (hasValue) out.le<std::uint32_t>(span.value());
  writeBitmap(span.bitmap(), out);

  const ByteView entry = out.written();
  // An entry is never split between records. The marker tells the reader whether the list goes on
  // in the next one.
  if (!fits(entry.size())) finishRecord(startsList ? dox::kRecordEnd : dox::kListGoesOn, "DS16B");
  // Taken after finishRecord, which may have moved the start to a new record.
  const ListPosition list = startsList ? position() : 0;
  storeBytes(take(entry.size()), 0, entry);
  lastSpan_ = span.number();
  return list;
}

std::uint16_t dsapspan(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, ListWrite mode,
                       const SpanBuffer& spans, ListPosition& position) {
  if ((mode != ListWrite::NewList && mode != ListWrite::SameList) || spans.empty()) {
    g_abend_func(ctl, "DS001", name.view());
  }
  auto& writer = openAs<SpanWriter, DataSetMode::Write>(ctl, name, Names::Physical, "DS004");
  return writer.serve(rc, "DS16B",
                      [&] { position = writer.put(spans[0], mode == ListWrite::NewList); });
}

}  // namespace orn
