// An open FIX and an open CAN.
#pragma once

#include "code/eheaders/fixed_tables.h"
#include "engine/datasets/data_set.h"

namespace orn {

// A data set that works on one whole record at a time.
class SingleRecordSet : public DataSet {
 public:
  bool hasPendingRecord() const override { return isChanged_; }

 protected:
  explicit SingleRecordSet(const Opening& opening) : DataSet(opening), record_(recordLength()) {}

  // The data of the record with that number. A changed record is written before it makes way.
  ByteSpan load(std::uint32_t number, std::string_view failureId);
  void markChanged() { isChanged_ = true; }
  // Appends the data, filled up with zeros, as the record with that number.
  void appendData(std::uint32_t number, ByteView data, std::string_view failureId);

 private:
  void writePendingRecord(std::string_view failureId) override;

  RawBytes record_;
  std::uint32_t held_ = 0;
  bool isChanged_ = false;
};

// From record 2 on, each record holds as many whole entries as fit, row after row.
class EntryTable final : public SingleRecordSet {
 public:
  static constexpr DataSetKind kKind = DataSetKind::Fix;

  explicit EntryTable(const Opening& opening) : SingleRecordSet(opening) {}

  void sawControlRecord(ByteView record) override;
  // That of the control record. One that no table can have fails the data set.
  std::size_t entryLength(std::string_view failureId);

  void format(std::size_t dimension);
  void checkPair(FixPair pair, std::size_t dimension) const;
  ByteSpan entry(FixPair pair, std::size_t dimension, std::size_t length,
                 std::string_view failureId);
  using SingleRecordSet::markChanged;

 private:
  std::optional<std::uint16_t> entryLength_;
};

class RecordStore final : public SingleRecordSet {
 public:
  static constexpr DataSetKind kKind = DataSetKind::Can;

  explicit RecordStore(const Opening& opening) : SingleRecordSet(opening) {}

  void put(ByteView data) { appendData(recordCount() + 1, data, "DS25A"); }
  ByteView get(std::uint32_t number) {
    if (number == 0 || number >= recordCount()) fail("DS24A");
    return load(relative::kControlRecord + number, "DS24A");
  }
};

}  // namespace orn
