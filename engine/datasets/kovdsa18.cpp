// dsagocci: reads occurrence lists.
#include "engine/datasets/occurrence_lists.h"

namespace orn {
namespace {

// Reads occurrence lists, either as raw groups or as single occurrences whose documents are named
// by a bitmap. For a Start, read sets up the cursor of the chosen buffer and skips to the first
// wanted document; deliverGroups or deliverOccurrences then runs until the wanted documents are
// complete or the output is full. A full output leaves the cursor suspended, and a Continue
// resumes it with the choices made at the Start.
constexpr std::size_t kRecordLength = traitsOf(DataSetKind::Cox).recordLength;

std::size_t bufferCountFor(const SystemCtlBlk& ctl) {
  return ctl.accessRecord->state == AccessState::Administration ? 1 : ctl.bufferCount;
}

}  // namespace

// When a tag occurs twice, the later option wins; tags not named here are passed over.
OccurrenceReader::Options::Options(ReadOptions options) : ListOptions(options) {
  for (const ReadOption& option : options) {
    if (option.tag == ReadTag::RawGroups) raw = option.value != 0;
    if (option.tag == ReadTag::Bitmap) bitmap = option.bitmap;
    if (option.tag == ReadTag::SkipDocuments) skip = option.value;
    if (option.tag == ReadTag::DeliverDocuments) deliver = option.value;
  }
}

OccurrenceReader::OccurrenceReader(const Opening& opening)
    : ListReader(opening, bufferCountFor(opening.ctl), "DS18A"), cursors_(bufferCount()) {}

std::uint8_t OccurrenceReader::read(ListPosition list, ListRead mode, const Options& options,
                                    OccurrenceOutput& output) {
  // Cursors belong to buffers, so a Continue must arrive at the same buffer as its Start.
  const std::size_t buffer = chooseBuffer(options, SystemCtlBlk::kBuffersPerSection);
  Cursor& cursor = cursors_[buffer];
  cursor.buffer = buffer;
  // Taken out at once and put back only when the output is full, so a finished or failed read
  // can't be continued.
  const ListPosition suspended = std::exchange(cursor.suspendedList, kNoList);
  if (mode == ListRead::Continue && (list == kNoList || suspended != list)) abend("DS015");

  output.clear();
  if (list == kNoList) return kRcDone;
  if (mode == ListRead::Start) {
    start(cursor, list, options);
    // Has to return here: with nothing wanted, start has not set the place to read from.
    if (cursor.documentsLeft == 0) return kRcDone;
  }
  if (cursor.raw ? deliverGroups(cursor, output) : deliverOccurrences(cursor, output)) {
    return kRcDone;
  }
  // Without any progress the caller would come back for ever.
  if (output.count() == 0 && output.groups().empty()) abend("DS006");
  cursor.suspendedList = list;
  return kRcPartial;
}

void OccurrenceReader::start(Cursor& cursor, ListPosition list, const Options& options) {
  if (list < kRecordLength) refuse("DS18B");
  std::uint32_t skip = options.skip;
  cursor.raw = options.raw;
  cursor.documentsLeft = options.deliver;
  cursor.leftInGroup = 0;
  if (!options.raw) {
    if (options.bitmap == nullptr) abend("DS001");
    // Copied because a later Continue still needs it and takes no bitmap from its own options.
    std::copy_n(options.bitmap, kSpanBitmapSize, cursor.bitmap.begin());
    // The list doesn't number its documents: its starts match the set bits in order. With
    // documents 3, 8 and 20 and first = 8, one start is skipped and two documents are left.
    skip = documentsBelow(cursor.bitmap, options.first);
    cursor.documentsLeft = documentsBelow(cursor.bitmap, kDocumentsPerSpan) - skip;
    cursor.nextDocumentFrom = options.first;
  }
  // Whoever asks for at least a full span's documents wants the whole list, so its end is then no
  // error.
  cursor.toEndOfList = cursor.documentsLeft >= kDocumentsPerSpan;
  if (cursor.documentsLeft != 0) skipDocuments(cursor, list, skip);
}

// A search visits the documents of a list in ascending order, one start for each. Setting out from
// the start before keeps that linear.
void OccurrenceReader::skipDocuments(Cursor& cursor, ListPosition list, std::uint32_t count) {
  Milestone at = cursor.lastStart;
  // The last start serves if it is in this list and not beyond the target. With 5 documents before
  // it and a count of 7, two are left to step over.
  if (at.list != list || at.documentsBefore > count) {
    at = {list, 0, {static_cast<std::uint32_t>(list / kRecordLength + 1), list % kRecordLength}};
  }
  ByteView record = load(cursor.buffer, at.place.record);
  if (at.place.offset < relative::kData) fail("DS18A");

  for (;;) {
    const std::optional<std::uint8_t> header = headerAt(at.place, record, cursor.buffer);
    if (!header) refuse("DS18C");
    if (groupBeginsDocument(*header)) {
      if (at.documentsBefore == count) break;
      ++at.documentsBefore;
    } else if (at.documentsBefore == 0) {
      // The first group of a list has to begin a document; otherwise the position points into the
      // middle of one.
      fail("DS18A");
    }
    // Groups are stepped over by their length, without being unpacked.
    at.place.offset += 1 + groupLength(*header);
  }
  cursor.lastStart = at;
  cursor.place = at.place;
}

// The header at `place`, which moves on to the next record if the list does. Nothing at its end.
inline std::optional<std::uint8_t> OccurrenceReader::headerAt(Place& place, ByteView& record,
                                                              std::size_t buffer) {
  // Place and record are both changed through their references, so the caller's view stays in step
  // with the place. The marker is followed once; a further one at the start of the next record is
  // not.
  auto byte = loadLE<std::uint8_t>(record, place.offset);
  if (byte == cox::kListGoesOn) [[unlikely]] {
    place = {place.record + 1, relative::kData};
    record = load(buffer, place.record);
    byte = record[place.offset];
  }
  if (isGroupHeader(byte)) [[likely]] {
    return byte;
  }
  if (byte != cox::kListEnd && byte != cox::kRecordEnd) fail("DS18A");
  return std::nullopt;
}

// The header of the next group, unless all the wanted documents are complete.
inline std::optional<std::uint8_t> OccurrenceReader::nextWantedGroup(Cursor& cursor,
                                                                     ByteView& record) {
  const std::optional<std::uint8_t> header = headerAt(cursor.place, record, cursor.buffer);
  if (!header && cursor.documentsLeft != 0 && !cursor.toEndOfList) refuse("DS18C");
  // documentsLeft counts documents not yet begun. At 0 the last one may still have groups to come,
  // so the end is the next start, not the count.
  if (header && groupBeginsDocument(*header) && cursor.documentsLeft == 0) return std::nullopt;
  return header;
}

// Both answer true when all that is wanted has been delivered, and false when the output is full.

bool OccurrenceReader::deliverGroups(Cursor& cursor, OccurrenceOutput& output) {
  ByteView record = load(cursor.buffer, cursor.place.record);
  while (nextWantedGroup(cursor, record)) {
    // The groups that follow each other in this record are copied in one piece.
    const std::size_t begin = cursor.place.offset;
    const std::size_t room = output.room();
    std::size_t end = begin;
    std::uint32_t documentsLeft = cursor.documentsLeft;
    // Works on copies of offset and count, and stops at a marker, at a group without room or at
    // the start of an unwanted document. Groups are never cut.
    for (std::uint8_t header; isGroupHeader(header = loadLE<std::uint8_t>(record, end));) {
      const std::size_t next = end + 1 + groupLength(header);
      const std::uint32_t begun = groupBeginsDocument(header) ? 1 : 0;
      if (next - begin > room || begun > documentsLeft) break;
      documentsLeft -= begun;
      end = next;
    }
    // nextWantedGroup has already accepted the first group, so lack of room is the one reason left
    // for taking none.
    if (end == begin) return false;
    output.addGroups(slice(record, begin, end - begin));
    cursor.place.offset = end;
    cursor.documentsLeft = documentsLeft;
  }
  return true;
}

bool OccurrenceReader::deliverOccurrences(Cursor& cursor, OccurrenceOutput& output) {
  ByteView record = load(cursor.buffer, cursor.place.record);
  for (;;) {
    // After a Start leftInGroup is 0, and the empty slice leads straight to the first header.
    // After a Continue this is the rest of the group that was cut off.
    ByteReader group(slice(record, cursor.place.offset, cursor.leftInGroup));
    while (!group.atEnd() && !output.full()) output.add(unpackOccurrence(group, cursor.document));
    cursor.place.offset += group.position();
    cursor.leftInGroup = group.remaining();
    // An output that fills up exactly at the end of a group goes on to the next header, so a list
    // that is finished there is reported as done.
    if (!group.atEnd()) return false;

    const std::optional<std::uint8_t> header = nextWantedGroup(cursor, record);
    if (!header) return true;
    if (groupBeginsDocument(*header)) {
      --cursor.documentsLeft;
      // The next set bit gives the number of the document that begins. Its later groups keep that
      // number.
      cursor.document = nextDocument(cursor.bitmap, cursor.nextDocumentFrom);
      cursor.nextDocumentFrom = cursor.document + 1;
    }
    ++cursor.place.offset;
    cursor.leftInGroup = groupLength(*header);
  }
}

std::uint16_t dsagocci(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, ListPosition position,
                       ListRead mode, OccurrenceOutput& output, ReadOptions options) {
  if (mode != ListRead::Start && mode != ListRead::Continue)
    g_abend_func(ctl, "DS001", name.view());
  auto& reader = openAs<OccurrenceReader, DataSetMode::Read>(ctl, name, Names::Logical, "DS002");
  const OccurrenceReader::Options wanted(options);
  // A Continue uses the bitmap and start kept in the cursor, so these options matter only for a
  // Start.
  if (mode == ListRead::Start && !wanted.raw) {
    if (wanted.first >= kDocumentsPerSpan) reader.abend("DS018");
    if (output.capacity() == 0) reader.abend("DS006");
  }
  return reader.serve(rc, "DS18A", [&] { return reader.read(position, mode, wanted, output); });
}

}  // namespace orn
