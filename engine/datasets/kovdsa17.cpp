// dsapocci: writes occurrence lists.
#include "engine/datasets/occurrence_lists.h"

namespace orn {
namespace {

// Writes occurrence lists as groups, each a header byte with packed occurrences behind it.
// dsapocci hands single occurrences to putOccurrences, which packs them, and ready groups to
// putGroups, which copies them. Both go through begin, and through startList for a new list. The
// list in progress, its last occurrence and its open group are kept between calls, so that
// SameList can go on; an openGroup_ of 0 means that no group can be extended.
constexpr std::size_t kMaxGroupSize = 1 + kMaxGroupLength;

// Compares document first, then the three keys in order: document 2 with keys 1, 0 and 5 gives
// 0x200010005.
constexpr std::uint64_t sortKeyOf(const Occurrence& occurrence) {
  return std::uint64_t{occurrence.document} << 32 | std::uint64_t{occurrence.key1} << 16 |
         std::uint64_t{occurrence.key2} << 8 | occurrence.key3;
}

// The size of as many whole groups as have room in `limit` bytes.
std::size_t wholeGroupsWithin(ByteView groups, std::size_t limit) {
  // Groups with lengths 10 and 20 take 11 and 21 bytes, so a limit of 25 gives 11. The groups must
  // be longer than the limit, as the loop stops at one that has no room.
  std::size_t size = 0;
  while (size + 1 + groupLength(groups[size]) <= limit) size += 1 + groupLength(groups[size]);
  return size;
}

}  // namespace

void OccurrenceWriter::begin(bool startsList) {
  if (!startsList && !inList_) abend("DS001");
  requireUsable();
  if (startsList) inList_ = false;  // until its first occurrence has been accepted
}

// Ends the list before. The new one begins where `bytesWanted` and a marker have room.
ListPosition OccurrenceWriter::startList(std::size_t bytesWanted) {
  if (!hasPendingRecord()) {
    start();
  } else if (fits(1 + bytesWanted)) {
    take(1)[0] = cox::kListEnd;
  } else {
    finishRecord(cox::kRecordEnd, "DS17C");
  }
  inList_ = true;
  last_ = {};
  openGroup_ = 0;
  return position();
}

// An occurrence equal to the one before is skipped, a smaller one refused. The result is 0 when an
// existing list is extended.
ListPosition OccurrenceWriter::putOccurrences(const OccurrenceInput& input, bool startsList) {
  begin(startsList);
  ListPosition list = 0;
  const std::size_t count = input.count();
  for (std::size_t index = 0; index < count; ++index) {
    const Occurrence occurrence = input[index];
    if (occurrence.document >= kDocumentsPerSpan) refuse("DS17A");
    if (!inList_) {
      // With room for the longest group, the first one never has to move: its position is final.
      list = startList(kMaxGroupSize);
      put(occurrence, true);
    } else if (sortKeyOf(occurrence) > sortKeyOf(last_)) {
      put(occurrence, occurrence.document != last_.document);
    } else if (sortKeyOf(occurrence) < sortKeyOf(last_)) {
      refuse("DS17B");
    }
  }
  return list;
}

void OccurrenceWriter::put(const Occurrence& occurrence, bool beginsDocument) {
  const std::size_t size = packedSize(occurrence);
  // One document may need several groups; those after its first have a header that doesn't begin a
  // document.
  if (beginsDocument || openGroup_ == 0 || used() - openGroup_ + size > kMaxGroupSize) {
    // The header counts too: a group isn't opened unless its first occurrence fits behind it.
    if (!fits(1 + size)) finishRecord(cox::kListGoesOn, "DS17C");
    openGroup_ = used();
    take(1)[0] = groupHeader(beginsDocument, 0);
  } else if (!fits(size)) {
    moveOpenGroupToNextRecord();
  }
  ByteWriter out(take(size));
  packOccurrence(occurrence, out);
  // The length sits in the low part of the header, so adding to it leaves the rest alone: 4 bytes
  // plus 3 become 7. The size check above keeps it from overflowing.
  record()[openGroup_] += size;
  last_ = occurrence;
}

void OccurrenceWriter::moveOpenGroupToNextRecord() {
  std::array<std::uint8_t, kMaxGroupSize> saved;
  const std::size_t size = used() - openGroup_;
  // Saved before the bytes are given back, because finishing the record ends access to them. A
  // group has to lie in one record as a whole.
  storeBytes(saved, 0, slice(record(), openGroup_, size));
  giveBack(size);
  finishRecord(cox::kListGoesOn, "DS17C");
  openGroup_ = used();
  storeBytes(take(size), 0, ByteView(saved).first(size));
}

void OccurrenceWriter::checkGroups(ByteView groups) const {
  std::size_t end = 0;
  while (end < groups.size() && isGroupHeader(groups[end])) end += 1 + groupLength(groups[end]);
  // A last group that claims more bytes than there are carries `end` past the size and is caught
  // here as well.
  if (end != groups.size()) abend("DS001");
}

ListPosition OccurrenceWriter::putGroups(ByteView groups, bool startsList) {
  checkGroups(groups);
  if (startsList && (groups.empty() || !groupBeginsDocument(groups[0]))) abend("DS001");
  begin(startsList);
  // Room for the first group is enough to fix the position; later groups may go to further
  // records.
  const ListPosition list = startsList ? startList(1 + groupLength(groups[0])) : 0;
  while (!fits(groups.size())) {
    // One byte is held back for the marker that the list goes on.
    const std::size_t size = wholeGroupsWithin(groups, freeBytes() - 1);
    storeBytes(take(size), 0, groups.first(size));
    groups = groups.subspan(size);
    finishRecord(cox::kListGoesOn, "DS17C");
  }
  storeBytes(take(groups.size()), 0, groups);
  // Copied groups aren't extended: the next single occurrence opens a group of its own.
  openGroup_ = 0;
  return list;
}

std::uint16_t dsapocci(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc, OccurrenceForm form,
                       ListWrite mode, const OccurrenceInput& input, ListPosition& position) {
  const bool startsList = mode == ListWrite::NewList;
  const bool isPacked = form == OccurrenceForm::Groups;
  if ((!startsList && mode != ListWrite::SameList) || (!isPacked && input.count() == 0)) {
    g_abend_func(ctl, "DS001", name.view());
  }
  auto& writer = openAs<OccurrenceWriter, DataSetMode::Write>(ctl, name, Names::Physical, "DS004");
  return writer.serve(rc, "DS17C", [&] {
    position = isPacked ? writer.putGroups(input.groups(), startsList)
                        : writer.putOccurrences(input, startsList);
  });
}

}  // namespace orn
