// An open DEX or DIX that is being written.
#pragma once

#include <string>

#include "engine/datasets/map_record.h"

namespace orn {

class MapWriter : public DataSet {
 public:
  bool hasPendingRecord() const override { return isPending_; }

 protected:
  explicit MapWriter(const Opening& opening);

  bool isStorable(std::string_view id) const;
  bool isEmpty() const { return count_ == 0; }
  bool fits(std::size_t entrySize) const;
  // Enters the number, and returns the bytes for its entry.
  ByteWriter addEntry(std::size_t entrySize, std::uint32_t number);
  void appendRecord(ByteView key, std::string_view failureId);

  const std::optional<std::size_t> fixedIdSize_;
  bool isPending_ = false;

 private:
  Bytes record_;
  MapPositions positions_;
  std::size_t entryBytes_ = 0;
  std::size_t count_ = 0;
};

class DexWriter final : public MapWriter {
 public:
  static constexpr DataSetKind kKind = DataSetKind::Dex;

  explicit DexWriter(const Opening& opening) : MapWriter(opening) {}

  void put(const DexBuffer& ids);

 private:
  bool mayFollow(std::string_view id, std::size_t shared) const;
  void put(const IdMapEntry& entry);
  DexKey keyOfRecord() const;
  void writePendingRecord(std::string_view failureId) override;

  std::string lastId_;
  DexKey lastKey_{};  // of the record last appended
};

class DixWriter final : public MapWriter {
 public:
  static constexpr DataSetKind kKind = DataSetKind::Dix;

  explicit DixWriter(const Opening& opening) : MapWriter(opening) {}

  void put(const DixBuffer& documents);

 private:
  void put(const IdMapEntry& entry);
  void writePendingRecord(std::string_view failureId) override;

  std::uint32_t lastNumber_ = 0;
};

}  // namespace orn
