// An open DIX that is being read.
#pragma once

#include <unordered_map>

#include "engine/datasets/dix_stretches.h"
#include "engine/datasets/map_record.h"

namespace orn {

class DixReader final : public DataSet {
 public:
  static constexpr DataSetKind kKind = DataSetKind::Dix;

  explicit DixReader(const Opening& opening) : DataSet(opening), record_(recordLength()) {}

  void reset() { hasEnded_ = false; }
  // The id of the entry is valid until the next call.
  std::optional<IdMapEntry> find(std::uint32_t number);
  void browse(std::uint32_t after, DixBuffer& documents);

  void sawControlRecord(ByteView) override { view_ = {}; }

 private:
  bool takeRecord(bool wasRead);
  bool recordReaches(std::uint32_t number) const;
  std::optional<std::size_t> seek(std::uint32_t number);
  IdMapEntry entryAt(std::size_t index);
  IdMapEntry entryIn(const DixStretches::Stretch& stretch, std::uint32_t number);
  ByteView bytesOf(const DixStretches::Stretch& stretch);

  RawBytes record_;
  MapRecordView view_;             // empty while no record is held
  std::uint32_t coveredFrom_ = 0;  // no earlier record has a number from this one on
  // Ids of any length can only be walked over: the entry reached last, and its offset.
  std::size_t walkedIndex_ = 0;
  std::size_t walkedOffset_ = 0;
  bool hasEnded_ = false;
  DixStretches stretches_;  // of the records that lookups have come to
  // The stretches that have been read, by their position. An open map is never written, so they
  // stay true as long as `stretches_` does, and a result list that comes back for ids it has
  // shown before reads nothing.
  std::unordered_map<std::uint32_t, Bytes> keptStretches_;
  std::size_t keptBytes_ = 0;
  Bytes stretch_;  // the one read last, once no more are kept
  std::uint32_t stretchPosition_ = 0;
};

}  // namespace orn
