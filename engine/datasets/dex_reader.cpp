// dsagexin: looks up and browses external document ids.
#include "engine/datasets/dex_reader.h"

#include "code/eheaders/id_maps.h"
#include "code/eheaders/record_sort.h"

namespace orn {
namespace {

constexpr std::string_view kReadFailed = "DS31A";

using Generations = MapGenerations<DexReader>;

std::uint32_t numberOf(const Generations& maps, std::string_view id) {
  if (id.size() > kMaxIdLength) maps.main->refuse("DS31C");
  std::optional<std::uint32_t> number;
  if (maps.newer != nullptr) number = maps.newer->find(id);
  if (!number) number = maps.main->find(id);
  return number.value_or(0);
}

void lookUpInOrder(const Generations& maps, DexBuffer& ids) {
  std::size_t index = 0;
  for (const IdMapEntry& entry : ids) ids.setNumber(index++, numberOf(maps, entry.id));
}

// A sort record: the entry's index in the buffer (2 bytes), the length of its id (2), the id.
constexpr std::size_t kSortedId = 4;
constexpr std::size_t kMaxSortRecord = 260;

std::string_view idOf(ByteView sortRecord) { return asText(sortRecord.subspan(kSortedId)); }

RecordSortPtr sortIds(const DataSet& map, const DexBuffer& ids) {
  const auto compare = [separator = map.ctl().keySeparator](ByteView a, ByteView b) {
    return compareIdKeyParts(idOf(a), idOf(b), separator);
  };
  RecordSortPtr sort = g_sort_init_idxnumber(kMaxSortRecord, compare, map.ctl().indexNumber);
  if (sort == nullptr) map.refuse("DS31B");

  std::size_t index = 0;
  for (const IdMapEntry& entry : ids) {
    if (entry.id.size() > kMaxIdLength) map.refuse("DS31C");
    std::array<std::uint8_t, kMaxSortRecord> record;
    ByteWriter out(record);
    out.le<std::uint16_t>(index++);
    out.le<std::uint16_t>(entry.id.size());
    out.bytes(asBytes(entry.id));
    if (g_sort_put(*sort, out.written()) != SortStatus::Ok) map.refuse("DS31C");
  }
  return sort;
}

void lookUpSorted(const Generations& maps, DexBuffer& ids) {
  const RecordSortPtr sort = sortIds(*maps.main, ids);
  for (std::size_t left = ids.count(); left > 0; --left) {
    ByteView record;
    if (g_sort_get(*sort, record) != SortStatus::Ok) maps.main->refuse("DS31D");
    ids.setNumber(loadLE<std::uint16_t>(record, 0), numberOf(maps, idOf(record)));
  }
}

}  // namespace

int DexReader::compare(std::string_view a, std::string_view b) const {
  return compareIdKeyParts(a, b, ctl().keySeparator);
}

// Whether a search for the id can set out from the record held.
bool DexReader::recordCovers(std::string_view id, const DexKey& key) const {
  if (!holdsRecord_ || compareKeyTexts(key, record_.span()) > 0) return false;
  return compare(id, firstId_) > 0 || (coveredFrom_ && compare(id, *coveredFrom_) >= 0);
}

// False at the end of the map.
bool DexReader::takeRecord(bool wasRead) {
  const ByteView record = record_.span();
  holdsRecord_ = false;
  coveredFrom_.reset();
  if (wasRead) checkStamp(record);
  if (!wasRead || record[0] > map::kMapRecord) {
    hasEnded_ = true;
    return false;
  }
  cursor_ = DexRecordCursor(record, accessRecord().fixedIdLength);
  if (record[0] != map::kMapRecord || cursor_.atEnd()) fail(kReadFailed);
  firstId_ = cursor_.id();
  holdsRecord_ = true;
  return true;
}

// Goes to the first entry that is not below the id. False when there is none.
bool DexReader::seek(std::string_view id) {
  const DexKey key = dexKeyFor(id, ctl().keySeparator);
  if (!recordCovers(id, key)) {
    if (!takeRecord(readByKey(key, record_.span(), kReadFailed))) return false;
    coveredFrom_ = id;
  } else if (!sought_ || compare(id, *sought_) < 0) {
    cursor_ = DexRecordCursor(record_.span(), accessRecord().fixedIdLength);
  }
  sought_ = id;

  cursor_.advanceTo(id, ctl().keySeparator);
  while (cursor_.atEnd()) {
    if (!takeRecord(readNext(record_.span(), kReadFailed))) return false;
    coveredFrom_ = id;
    cursor_.advanceTo(id, ctl().keySeparator);
  }
  return true;
}

bool DexReader::step() {
  sought_.reset();
  cursor_.advance();
  return !cursor_.atEnd() || takeRecord(readNext(record_.span(), kReadFailed));
}

std::optional<std::uint32_t> DexReader::find(std::string_view id) {
  if (!seek(id) || compare(cursor_.id(), id) != 0) return std::nullopt;
  return cursor_.number();
}

// Several ids can have one key part. Going on behind the very id, where the map has it, keeps
// the batches of a browse from repeating each other.
bool DexReader::seekBehind(std::string_view id) {
  if (!seek(id)) return false;
  if (id.empty() || compare(cursor_.id(), id) != 0) return true;
  do {
    if (cursor_.id() == id) return step();
  } while (step() && compare(cursor_.id(), id) == 0);
  hasEnded_ = false;
  return seek(id) && step();
}

void DexReader::browse(const std::string& after, DexBuffer& ids) {
  bool hasEntry = !hasEnded_ && seekBehind(after);
  ids.clear();
  std::string previous = after;
  while (hasEntry) {
    // A caller that went on behind an id out of order would go round in circles.
    if (compare(cursor_.id(), previous) < 0 || cursor_.id() == previous) fail(kReadFailed);
    if (!ids.add(cursor_.id(), cursor_.number())) return;
    previous = cursor_.id();
    hasEntry = step();
  }
}

std::uint16_t dsagexin(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                       std::optional<std::string_view> after, DexBuffer& ids, IdOrder order) {
  const Generations maps(ctl, name);
  return maps.main->serve(rc, kReadFailed, [&] {
    maps.requireUsable();
    if (after) return maps.main->browse(std::string(*after), ids);

    maps.main->beginLookups();
    if (maps.newer != nullptr) maps.newer->beginLookups();
    if (order == IdOrder::Ascending || ids.count() < 2) return lookUpInOrder(maps, ids);
    lookUpSorted(maps, ids);
  });
}

}  // namespace orn
