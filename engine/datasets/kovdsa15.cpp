// dsagspan: reads document lists.
#include "engine/datasets/span_lists.h"

namespace orn {
namespace {

// Reads a document list as a series of numbered spans, each with a bitmap and perhaps a value.
// Both forms of dsagspan go through getSpans, which checks the arguments and finds the reader, to
// SpanReader::read. A Start locates the head of the list, a Continue takes up a bookmark, and
// readEntries then decodes entries until the list ends or the output is full. In the latter case
// the bookmark is kept and kRcPartial asks the caller to come back.
constexpr std::size_t kRecordLength = traitsOf(DataSetKind::Dox).recordLength;
constexpr std::size_t kBuffersInRun = 4;

bool isInRun(const SystemCtlBlk& ctl) {
  return ctl.accessRecord->state == AccessState::Administration;
}

// Positions count bytes from 0, records count from 1: position kRecordLength + 5 is offset 5 of
// record 2.
constexpr std::uint32_t recordOf(ListPosition position) { return position / kRecordLength + 1; }

struct StoredSpan {
  std::uint32_t number;
  std::uint32_t value;
  bool isWhole;
  ByteView data;  // the bitmap or its pairs
};

// The range of the first byte tells the length of the number, and what it exceeds the range's
// start by gives the high bits. For example, kTwoByteNumber + 1 followed by 0x2C gives 1 << 8 |
// 0x2C = 300.
std::uint32_t readSpanNumber(ByteReader& in) {
  const std::uint32_t first = in.byte();
  if (first < dox::kTwoByteNumber) return first;
  if (first < dox::kThreeByteNumber) return (first - dox::kTwoByteNumber) << 8 | in.byte();
  return (first - dox::kThreeByteNumber) << 16 | in.be<std::uint16_t>();
}

StoredSpan readSpanEntry(ByteReader& in, bool carriesValues) {
  const std::uint32_t number = readSpanNumber(in);
  const std::uint32_t value = carriesValues ? in.le<std::uint32_t>() : kNoSpanValue;
  const std::size_t count = in.byte();
  // The count comes from the record, so it is checked before it decides how much is read.
  if (count > dox::kWholeBitmap) throw BoundsError();
  // A whole bitmap is as long as kWholeBitmap pairs, so 2 * count is the right size for both
  // forms.
  return {number, value, count == dox::kWholeBitmap, in.bytes(2 * count)};
}

// A pair is the index of a byte and its value. Bytes that no pair names keep what the bitmap held
// before.
void expand(const StoredSpan& stored, BitmapSpan bitmap) {
  if (stored.isWhole) return storeBytes(bitmap, 0, stored.data);
  for (std::size_t pair = 0; pair < stored.data.size(); pair += 2) {
    bitmap[stored.data[pair]] = stored.data[pair + 1];
  }
}

constexpr bool isListHead(std::uint8_t byte) {
  return byte == dox::kListHead || byte == dox::kListHeadWithValues;
}

std::uint16_t getSpans(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, ListPosition position,
                       ListRead mode, SpanBuffer& spans, SpanBookmark* bookmark,
                       const ListOptions& options) {
  if (mode != ListRead::Start && mode != ListRead::Continue)
    g_abend_func(ctl, "DS001", name.view());
  auto& reader = openAs<SpanReader, DataSetMode::Read>(ctl, name, Names::Logical, "DS002");
  if (options.first > kMaxSpanNumber) reader.abend("DS016");
  if (spans.capacity() == 0) reader.abend("DS006");
  return reader.serve(rc, "DS15A",
                      [&] { return reader.read(position, mode, options, spans, bookmark); });
}

}  // namespace

SpanReader::SpanReader(const Opening& opening)
    : ListReader(opening, isInRun(opening.ctl) ? kBuffersInRun : opening.ctl.bufferCount, "DS15A"),
      bookmarks_(bufferCount()) {}

std::uint8_t SpanReader::read(ListPosition list, ListRead mode, const ListOptions& options,
                              SpanBuffer& spans, SpanBookmark* callersBookmark) {
  const std::size_t buffer =
      chooseBuffer(options, isInRun(ctl()) ? kBuffersInRun : SystemCtlBlk::kBuffersPerSection);
  // A caller with a bookmark of its own can suspend several lists in one buffer; otherwise the
  // buffer's bookmark remembers a single one.
  SpanBookmark& bookmark = callersBookmark != nullptr ? *callersBookmark : bookmarks_[buffer];
  if (mode == ListRead::Continue && (list == kNoList || bookmark.list != list)) abend("DS015");

  // Emptied before anything can fail and set again only when the output is full, so a list that
  // ended or failed leaves no place to continue from.
  SpanBookmark at = std::exchange(bookmark, {});
  spans.clear();
  if (list == kNoList) return kRcDone;
  if (mode == ListRead::Start) at = headOf(list, buffer);
  if (readEntries(at, buffer, options.first, spans)) return kRcDone;
  bookmark = at;
  return kRcPartial;
}

SpanBookmark SpanReader::headOf(ListPosition list, std::size_t buffer) {
  if (recordOf(list) == relative::kControlRecord) refuse("DS15B");
  const std::size_t offset = list % kRecordLength;
  const std::uint8_t head = load(buffer, recordOf(list))[offset];
  // A head can't lie in the record's header, nor in its last byte, because its first entry follows
  // in the same record.
  if (offset < relative::kData || offset + 1 == kRecordLength || !isListHead(head)) refuse("DS15C");
  return {.list = list, .nextEntry = list + 1, .carriesValues = head == dox::kListHeadWithValues};
}

// True at the end of the list, false at a wanted span for which there is no room.
bool SpanReader::readEntries(SpanBookmark& at, std::size_t buffer, std::uint32_t firstSpan,
                             SpanBuffer& spans) {
  std::uint32_t number = recordOf(at.nextEntry);
  ByteView record = load(buffer, number);
  std::size_t offset = at.nextEntry % kRecordLength;

  // After the highest possible span nothing can follow, so the loop ends without looking for a
  // marker.
  while (at.lowestNextSpan <= kMaxSpanNumber) {
    const auto first = loadLE<std::uint8_t>(record, offset);
    if (first == dox::kListGoesOn) {
      record = load(buffer, ++number);
      offset = relative::kData;
      continue;
    }
    // A list has no end marker of its own: the head of the next list or the end of the record
    // closes it.
    if (first == dox::kRecordEnd || isListHead(first)) break;
    if (first >= dox::kFirstMarker) fail("DS15A");

    ByteReader in(record.subspan(offset));
    const StoredSpan stored = readSpanEntry(in, at.carriesValues);
    if (stored.number < at.lowestNextSpan) fail("DS15A");
    // Spans below the wanted one are still decoded, as that is how their length is found.
    if (stored.number >= firstSpan) {
      if (spans.full()) {
        // Undoes recordOf: record 3, offset 20 becomes 2 * kRecordLength + 20. The entry is
        // decoded again on Continue, and lowestNextSpan still lets it pass.
        at.nextEntry = (number - 1) * kRecordLength + offset;
        return false;
      }
      expand(stored, spans.add(stored.number, stored.value).bitmap());
    }
    at.lowestNextSpan = stored.number + 1;
    offset += in.position();
  }
  return true;
}

std::uint16_t dsagspan(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, ListPosition position,
                       ListRead mode, SpanBuffer& spans, ReadOptions options) {
  return getSpans(ctl, name, rc, position, mode, spans, nullptr, ListOptions(options));
}

std::uint16_t dsagspan(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, ListPosition position,
                       ListRead mode, SpanBuffer& spans, SpanBookmark& bookmark,
                       ReadOptions options) {
  return getSpans(ctl, name, rc, position, mode, spans, &bookmark, ListOptions(options));
}

}  // namespace orn
