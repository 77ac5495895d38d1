// An open FIX and an open CAN.
#include "engine/datasets/record_tables.h"

#include "engine/datasets/control_layout.h"

namespace orn {
namespace {

constexpr std::size_t kDataLength = traitsOf(DataSetKind::Fix).recordLength - relative::kData;
constexpr std::uint32_t kFirstEntryRecord = relative::kControlRecord + 1;

}  // namespace

ByteSpan SingleRecordSet::load(std::uint32_t number, std::string_view failureId) {
  if (held_ != number) {
    if (isChanged_) writePendingRecord("DS23A");
    held_ = 0;
    readByNumber(number, record_.span(), failureId);
    // A record of another generation fails the data set for good, as a read that failed does.
    if (const std::string_view id = stampMismatch(record_.span()); !id.empty()) fail(id);
    held_ = number;
  }
  return record_.span().subspan(relative::kData);
}

void SingleRecordSet::writePendingRecord(std::string_view failureId) {
  rewrite(record_.span(), failureId);
  isChanged_ = false;
}

void SingleRecordSet::appendData(std::uint32_t number, ByteView data, std::string_view failureId) {
  const ByteSpan record = record_.span();
  writeHeader(record, number);
  storeBytes(record, relative::kData, data);
  std::ranges::fill(record.subspan(relative::kData + data.size()), 0);
  append(record, failureId);
}

void EntryTable::sawControlRecord(ByteView record) {
  const std::size_t offset = *controlFieldOffset(kKind, control::kEntryLength.number);
  entryLength_ = loadLE<std::uint16_t>(record, offset);
}

std::size_t EntryTable::entryLength(std::string_view failureId) {
  if (!entryLength_) {
    const RawBytes record(recordLength());
    readByNumber(relative::kControlRecord, record.span(), failureId);
    sawControlRecord(record.span());
  }
  if (*entryLength_ == 0 || *entryLength_ > kDataLength) fail(failureId);
  return *entryLength_;
}

void EntryTable::format(std::size_t dimension) {
  const std::size_t perRecord = kDataLength / entryLength("DS22A");
  const std::size_t records = (dimension * dimension + perRecord - 1) / perRecord;
  for (std::size_t index = 0; index < records; ++index) {
    appendData(kFirstEntryRecord + index, {}, "DS22A");
  }
}

void EntryTable::checkPair(FixPair pair, std::size_t dimension) const {
  if (pair.a > dimension || pair.b > dimension) abend("DS021");
}

ByteSpan EntryTable::entry(FixPair pair, std::size_t dimension, std::size_t length,
                           std::string_view failureId) {
  if (pair.a >= dimension || pair.b >= dimension) refuse(failureId);
  if (length == 0 || length > kDataLength) abend("DS006");
  const std::size_t perRecord = kDataLength / length;
  const std::size_t index = pair.a * dimension + pair.b;
  const ByteSpan data = load(kFirstEntryRecord + index / perRecord, failureId);
  return slice(data, index % perRecord * length, length);
}

}  // namespace orn
