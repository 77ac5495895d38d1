// An open DEX that is being read.
#pragma once

#include <string>

#include "engine/datasets/map_record.h"

namespace orn {

class DexReader final : public DataSet {
 public:
  static constexpr DataSetKind kKind = DataSetKind::Dex;

  explicit DexReader(const Opening& opening) : DataSet(opening), record_(recordLength()) {}

  void beginLookups() { hasEnded_ = false; }
  // Quickest when the ids come in ascending order.
  std::optional<std::uint32_t> find(std::string_view id);
  void browse(const std::string& after, DexBuffer& ids);

  void sawControlRecord(ByteView) override { holdsRecord_ = false; }

 private:
  int compare(std::string_view a, std::string_view b) const;
  bool recordCovers(std::string_view id, const DexKey& key) const;
  bool takeRecord(bool wasRead);
  bool seek(std::string_view id);
  bool step();
  bool seekBehind(std::string_view id);

  RawBytes record_;
  bool holdsRecord_ = false;
  std::string firstId_;                     // of the record held
  std::optional<std::string> coveredFrom_;  // no earlier record has an id from this one on
  DexRecordCursor cursor_;
  std::optional<std::string> sought_;  // the cursor is on the first entry not below this id
  bool hasEnded_ = false;
};

}  // namespace orn
