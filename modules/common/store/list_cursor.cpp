// The engine calls behind a list cursor.
#include "modules/common/store/list_cursor.h"

namespace orn {

// Loads a list's spans from DOX into the cursor, and the position groups of the loaded span from
// COX. readSpan() sets the span's documents and occurrence list, from which a GroupReader starts
// its read; later reads continue where the last one stopped, as long as the engine answers
// kRcPartial. Both read into the shared areas.
void ListCursor::readSpan(std::uint32_t from) {
  const ListRead mode = started_ ? ListRead::Continue : ListRead::Start;
  const bool ended = (started_ && !hasMore_) || from > kMaxSpanNumber;
  started_ = true;
  span_ = kNoSpan;
  if (ended) return;

  const DataSetName name(list_.generation, "DOX");
  SpanBuffer& spans = areas_->span;
  std::uint8_t rc = 0;
  dsagspan(areas_->ctl, name, rc, list_.position, mode, spans, bookmark_,
           {{ReadTag::First, from}, {ReadTag::Buffer, buffer_}});
  checkRead(rc, name);
  // When this is false, the next readSpan() leaves kNoSpan without asking the engine, until a
  // rewind.
  hasMore_ = rc == kRcPartial;
  if (spans.empty()) return;
  const SpanEntry entry = spans[0];
  span_ = entry.number();
  occurrences_ = entry.value();
  documents_ = SpanBits(entry.bitmap());
  documentCount_ = documents_.count();
  if (occurrences_ == kNoList || documentCount_ == 0) raiseDamaged(name);
}

// With documents 2, 5, 7 and 12 and a range of 5 to 9, one is skipped and `end` is 3, so two are
// delivered.
GroupReader::GroupReader(const ListCursor& cursor, std::uint32_t first, std::uint32_t last)
    : GroupReader(cursor, first, cursor.documents_.countBelow(first),
                  cursor.documents_.countBelow(last + 1)) {}

GroupReader::GroupReader(const ListCursor& cursor)
    : GroupReader(cursor, 0, 0, cursor.documentCount_) {}

GroupReader::GroupReader(const ListCursor& cursor, std::uint32_t first, std::uint32_t skipped,
                         std::uint32_t end)
    : cursor_(cursor), name_(cursor.list_.generation, "COX"), documents_(cursor.documents_, first) {
  read(ListRead::Start, {{ReadTag::Buffer, cursor.buffer_},
                         {ReadTag::RawGroups, 1},
                         {ReadTag::SkipDocuments, skipped},
                         {ReadTag::DeliverDocuments, end - skipped}});
}

bool GroupReader::readMore() {
  if (!hasMore_) return false;
  read(ListRead::Continue, {{ReadTag::Buffer, cursor_.buffer_}});
  // A continued read that brings no groups ends the walk too.
  return !groups_.atEnd();
}

void GroupReader::read(ListRead mode, ReadOptions options) {
  OccurrenceOutput& output = cursor_.areas_->groups;
  output.clear();
  std::uint8_t rc = 0;
  dsagocci(cursor_.areas_->ctl, name_, rc, cursor_.occurrences_, mode, output, options);
  checkRead(rc, name_);
  hasMore_ = rc == kRcPartial;
  groups_ = ByteReader(output.groups());
}

}  // namespace orn
