// Moves id-map entries through their buffers, a batch at a time.
#include "engine/build/id_map_streams.h"

namespace orn {
namespace {

// The calls in which the two maps differ.

std::uint16_t browse(SystemCtlBlk& scb, DataSetName name, const IdMapEntry& last, DixBuffer& into) {
  std::uint8_t rc = kRcDone;
  return dsaginex(scb, name, rc, last.number, into);
}
std::uint16_t browse(SystemCtlBlk& scb, DataSetName name, const IdMapEntry& last, DexBuffer& into) {
  std::uint8_t rc = kRcDone;
  return dsagexin(scb, name, rc, last.id, into, IdOrder::Ascending);
}

std::uint16_t append(SystemCtlBlk& scb, DataSetName name, const DixBuffer& entries) {
  std::uint8_t rc = kRcDone;
  return dsapinex(scb, name, rc, entries);
}
std::uint16_t append(SystemCtlBlk& scb, DataSetName name, const DexBuffer& entries) {
  std::uint8_t rc = kRcDone;
  return dsapexin(scb, name, rc, entries);
}

bool addTo(DixBuffer& buffer, const IdMapEntry& entry) { return buffer.add(entry); }
bool addTo(DexBuffer& buffer, const IdMapEntry& entry) {
  return buffer.add(entry.id, entry.number);
}

bool ascends(const DixBuffer&, const IdMapEntry& a, const IdMapEntry& b, char) {
  return a.number < b.number;
}
bool ascends(const DexBuffer&, const IdMapEntry& a, const IdMapEntry& b, char separator) {
  // An empty id stands for no entry yet, so whatever comes first passes. Otherwise the keys must
  // rise strictly, and an equal key fails.
  return a.id.empty() || compareIdKeyParts(a.id, b.id, separator) < 0;
}

// A sort record: the number (4 bytes), the length of this field and the id (2), the id.
constexpr std::size_t kSortIdOffset = 6;
// Leaves 264 - 6 = 258 bytes for the id.
constexpr std::size_t kSortRecordSize = 264;

std::string_view idOfSortRecord(ByteView record) {
  return asText(slice(record, kSortIdOffset, record.size() - kSortIdOffset));
}

}  // namespace

template <typename Buffer>
void MapInput<Buffer>::advance(ReasonId reason) {
  // Stays blank on the first call, which makes the browse start at the beginning. A call after the
  // end would do the same, so callers stop once current() is null.
  IdMapEntry last;
  if (const IdMapEntry* entry = current()) {
    last = *entry;
    ++position_;
    if (current() != nullptr) return;
  }

  const std::string lastId(last.id);  // the next batch takes its place in the buffer
  // The browse and the order check both need the old id, the check even after the buffer has been
  // refilled.
  last.id = lastId;
  // The end of the map is an empty batch with kRcDone; another return code throws.
  require(browse(scb_, name_, last, buffer_) == kRcDone, reason);
  position_ = buffer_.begin();
  // A damaged map could lead back to a batch that has been read, again and again.
  require(!current() || ascends(buffer_, last, *current(), scb_.keySeparator), reason);
}

template <typename Buffer>
void MapOutput<Buffer>::add(const IdMapEntry& entry) {
  if (addTo(buffer_, entry)) return;
  flush();
  // The first refusal means that the buffer was full. A second one, from an empty buffer, means
  // that the entry cannot fit at all.
  require(addTo(buffer_, entry), reason_);
}

template <typename Buffer>
void MapOutput<Buffer>::flush() {
  if (buffer_.empty()) return;
  require(append(scb_, name_, buffer_) == kRcDone, reason_);
  buffer_.clear();
}

template class MapInput<DixBuffer>;
template class MapInput<DexBuffer>;
template class MapOutput<DixBuffer>;
template class MapOutput<DexBuffer>;

RecordSortPtr startIdSort(const SystemCtlBlk& scb, ReasonId reason) {
  // Captures the separator by value, since the sort goes on comparing after this function has
  // returned.
  const auto compare = [separator = scb.keySeparator](ByteView a, ByteView b) {
    return compareIdKeyParts(idOfSortRecord(a), idOfSortRecord(b), separator);
  };
  RecordSortPtr sort = g_sort_init_idxnumber(kSortRecordSize, compare, scb.indexNumber);
  require(sort != nullptr, reason);
  return sort;
}

void putToIdSort(RecordSort& sort, const IdMapEntry& entry, ReasonId reason) {
  std::array<std::uint8_t, kSortRecordSize> bytes;
  ByteWriter record(bytes);
  record.le<std::uint32_t>(entry.number);
  // The length counts its own two bytes: an id of 4 bytes stores 6, in a record of 10.
  record.le<std::uint16_t>(sizeof(std::uint16_t) + entry.id.size());
  record.bytes(asBytes(entry.id));
  require(g_sort_put(sort, record.written()) == SortStatus::Ok, reason);
}

SortedIds::SortedIds(RecordSort& sort, char separator, ReasonId reason,
                     std::function<void(std::uint32_t)> superseded)
    : sort_(sort), separator_(separator), reason_(reason), superseded_(std::move(superseded)) {
  fetch();
}

void SortedIds::advance() {
  current_.reset();
  // Goes on while the next key equals the current one. The records A/5, A/9 and B/7 report 5 as
  // superseded, stop at A/9 and keep B/7 in next_. This counts on the sort returning equal keys in
  // the order in which they were put.
  while (next_ && (!current_ || compareIdKeyParts(currentId_, next_->id, separator_) == 0)) {
    if (current_ && superseded_) superseded_(current_->number);
    // Copied before fetch(), because the id in next_ is a view of the record that the next
    // g_sort_get replaces.
    currentId_ = next_->id;
    current_ = IdMapEntry{next_->number, currentId_};
    fetch();
  }
}

void SortedIds::fetch() {
  ByteView record;
  const SortStatus status = g_sort_get(sort_, record);
  next_.reset();
  if (status == SortStatus::End) return;
  require(status == SortStatus::Ok, reason_);
  next_ = IdMapEntry{loadLE<std::uint32_t>(record, 0), idOfSortRecord(record)};
}

}  // namespace orn
