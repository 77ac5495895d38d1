// The keys of the id maps, and the walk through a DEX record.
#include "engine/datasets/map_record.h"

#include "code/eheaders/id_maps.h"

namespace orn {

DexKey dexKeyFor(std::string_view id, char separator) {
  DexKey key = {map::kMapRecord};
  storeBytes(key, map::kKeyText, asBytes(idKeyPart(id, separator).substr(0, map::kKeyTextLength)));
  return key;
}

DixKey dixKeyFor(std::uint32_t number) {
  DixKey key;
  ByteWriter out(key);
  out.le<std::uint32_t>(map::kMapRecord);
  out.le<std::uint32_t>(number);
  return key;
}

DexRecordCursor::DexRecordCursor(ByteView record, std::int16_t fixedIdLength)
    : record_(record), fixedIdLength_(fixedIdLength) {
  const MapRecordView view(record, DataSetKind::Dex);
  entries_ = view.entries();
  count_ = view.count();
  load();
}

std::uint32_t DexRecordCursor::number() const {
  return loadLE<std::uint32_t>(record_, g_exin_recptr(DataSetKind::Dex).slot(index_));
}

void DexRecordCursor::advance() {
  ++index_;
  load();
}

void DexRecordCursor::advanceTo(std::string_view wanted, char separator) {
  wanted = idKeyPart(wanted, separator);
  const auto isBelow = [&](std::string_view id) { return idKeyPart(id, separator) < wanted; };
  if (fixedIdLength_ == kVariableIdLength) {
    while (!atEnd() && isBelow(id())) advance();
  } else {
    index_ = firstNotBelow(index_, count_, [&](std::size_t at) { return isBelow(fixedId(at)); });
    load();
  }
}

std::string_view DexRecordCursor::fixedId(std::size_t index) const {
  const std::size_t size = *fixedIdSize(fixedIdLength_);
  return asText(slice(entries_, index * size, size));
}

void DexRecordCursor::load() {
  if (atEnd()) return;
  std::size_t shared = 0;
  ByteView rest;
  if (fixedIdLength_ == kVariableIdLength) {
    ByteReader in(slice(entries_, nextEntry_, loadLE<std::uint16_t>(entries_, nextEntry_)));
    nextEntry_ += in.le<std::uint16_t>();
    shared = in.byte();
    rest = in.rest();
    checkBounds(idLength_, 0, shared);
  } else {
    rest = asBytes(fixedId(index_));
  }
  storeBytes(asWritableBytes(id_), shared, rest);
  idLength_ = shared + rest.size();
}

}  // namespace orn
