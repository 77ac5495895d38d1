// dsapexin and dsapinex: write the two id maps.
#include "engine/datasets/map_writers.h"

#include "code/eheaders/id_maps.h"

namespace orn {

MapWriter::MapWriter(const Opening& opening)
    : DataSet(opening),
      fixedIdSize_(fixedIdSize(accessRecord().fixedIdLength)),
      record_(recordLength()),
      positions_(g_exin_recptr(kind())) {}

bool MapWriter::isStorable(std::string_view id) const {
  return id.size() <= kMaxIdLength && id.size() == fixedIdSize_.value_or(id.size());
}

bool MapWriter::fits(std::size_t entrySize) const {
  return entryBytes_ + entrySize + (count_ + 1) * MapPositions::kSlotSize <= positions_.space();
}

ByteWriter MapWriter::addEntry(std::size_t entrySize, std::uint32_t number) {
  const ByteSpan entry = slice(ByteSpan(record_), positions_.firstEntry + entryBytes_, entrySize);
  storeLE<std::uint32_t>(record_, positions_.slot(count_), number);
  entryBytes_ += entrySize;
  ++count_;
  isPending_ = true;
  return ByteWriter(entry);
}

void MapWriter::appendRecord(ByteView key, std::string_view failureId) {
  storeBytes(record_, 0, key);
  writeMapHeader(*this, record_);
  storeLE<std::uint32_t>(record_, countOffsetOf(kind()), count_);
  append(record_, failureId);
  std::ranges::fill(record_, 0);
  entryBytes_ = 0;
  count_ = 0;
  isPending_ = false;
}

void DexWriter::put(const DexBuffer& ids) {
  requireUsable();
  for (const IdMapEntry& entry : ids) put(entry);
  // A record that can have no key is reported now, not by the close.
  if (std::exchange(isPending_, false)) {
    keyOfRecord();
    isPending_ = true;
  }
}

// `shared` is the number of leading bytes that the id has in common with the last one.
bool DexWriter::mayFollow(std::string_view id, std::size_t shared) const {
  const char separator = ctl().keySeparator;
  if (separator == 0) return compareIds(id, lastId_) > 0;
  // No lookup would find an id behind one with a greater key part.
  if (compareIdKeyParts(id, lastId_, separator) < 0) return false;
  return compareIds(id, lastId_) > 0 || (shared < lastId_.size() && lastId_[shared] == separator);
}

void DexWriter::put(const IdMapEntry& entry) {
  const std::string_view id = entry.id;
  std::size_t shared = std::ranges::mismatch(id, lastId_).in1 - id.begin();
  if (!isStorable(id) || !mayFollow(id, shared)) {
    isPending_ = false;
    refuse("DS30A");
  }

  const auto size = [&] { return fixedIdSize_.value_or(map::kDexPrefixSize + id.size() - shared); };
  if (!isEmpty() && !fits(size())) writePendingRecord("DS30B");
  if (isEmpty() || fixedIdSize_) shared = 0;

  ByteWriter out = addEntry(size(), entry.number);
  if (!fixedIdSize_) {
    out.le<std::uint16_t>(size());
    out.byte(shared);
  }
  out.bytes(asBytes(id.substr(shared)));
  lastId_ = id;
}

DexKey DexWriter::keyOfRecord() const {
  DexKey key = dexKeyFor(lastId_, ctl().keySeparator);
  if (compareKeyTexts(key, lastKey_) == 0) {
    if (lastKey_[map::kSequence] == 0xFF) abend("DS030");
    key[map::kSequence] = lastKey_[map::kSequence] + 1;
  }
  return key;
}

void DexWriter::writePendingRecord(std::string_view failureId) {
  isPending_ = false;  // so that the close after an abnormal end doesn't run into it again
  lastKey_ = keyOfRecord();
  appendRecord(lastKey_, failureId);
}

void DixWriter::put(const DixBuffer& documents) {
  requireUsable();
  for (const IdMapEntry& entry : documents) put(entry);
  isPending_ = true;
}

void DixWriter::put(const IdMapEntry& entry) {
  if (entry.number <= lastNumber_ || !isStorable(entry.id)) refuse("DS32A");

  // The room for a length is asked for even where none is stored.
  const std::size_t withLength = map::kLengthSize + entry.id.size() + map::kAttributeSize;
  if (!fits(withLength)) writePendingRecord("DS32B");

  ByteWriter out =
      addEntry(fixedIdSize_ ? withLength - map::kLengthSize : withLength, entry.number);
  if (!fixedIdSize_) out.le<std::uint16_t>(map::kLengthSize + entry.id.size());
  out.bytes(asBytes(entry.id));
  out.le<std::uint32_t>(entry.attribute);
  lastNumber_ = entry.number;
}

void DixWriter::writePendingRecord(std::string_view failureId) {
  appendRecord(dixKeyFor(lastNumber_), failureId);
}

std::uint16_t dsapexin(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                       const DexBuffer& ids) {
  auto& writer = openAs<DexWriter, DataSetMode::Write>(ctl, name, Names::Physical, "DS004");
  return writer.serve(rc, "DS30B", [&] { writer.put(ids); });
}

std::uint16_t dsapinex(SystemCtlBlk& ctl, DataSetName name, std::uint8_t& rc,
                       const DixBuffer& documents) {
  auto& writer = openAs<DixWriter, DataSetMode::Write>(ctl, name, Names::Physical, "DS004");
  return writer.serve(rc, "DS32B", [&] { writer.put(documents); });
}

}  // namespace orn
