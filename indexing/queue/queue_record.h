// The records of the queue file "orniq.dat".
//
//   request count   4 bytes: the requests of closed batches. Integers are little-endian.
//   records, each:
//     kind          4 bytes: 'B' begins a batch, 'C' continues it, 'E' closes it
//     batch time    16 digits, the same throughout a batch
//     id length     2 bytes, counting themselves
//     id            ten bytes 0xFF in an 'E' record
//     action        4 bytes; absent in an 'E' record
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "code/headers/indexing/did_list.h"

namespace orn {

enum class RecordKind : std::uint8_t { First = 'B', Further = 'C', End = 'E' };

// A record in the form in which it is sorted: action, kind, batch time, id length, id.
class QueueRecord {
 public:
  static constexpr std::size_t kAction = 0;
  static constexpr std::size_t kKind = 1;
  static constexpr std::size_t kTime = 2;
  static constexpr std::size_t kIdLength = kTime + KOVTime16::kLength;
  static constexpr std::size_t kId = kIdLength + sizeof(std::uint16_t);
  static constexpr std::size_t kMaxSize = kId + KOVDocumentID::kCapacity;

  explicit QueueRecord(ByteView bytes) : bytes_(bytes) { checkBounds(bytes.size(), 0, kId); }

  ByteView bytes() const { return bytes_; }
  DocumentAction action() const { return static_cast<DocumentAction>(bytes_[kAction]); }
  RecordKind kind() const { return static_cast<RecordKind>(bytes_[kKind]); }
  bool isEnd() const { return kind() == RecordKind::End; }
  std::string_view time() const { return asText(bytes_.subspan(kTime, KOVTime16::kLength)); }
  std::string_view id() const { return asText(bytes_.subspan(kId)); }

 private:
  ByteView bytes_;
};

class IQHeader final : public KOVPersistency {
 public:
  static constexpr std::size_t kSize = sizeof(std::uint32_t);

  void write(KOVMediaInterface& media) const override { media.put(count); }
  void read(KOVMediaInterface& media) override { media.get(count); }

  std::uint32_t count = 0;
};

// One record on its way to or from the file.
class IQIntern final : public KOVPersistency {
 public:
  static constexpr std::size_t kEndRecordSize = 32;  // in the file

  IQIntern() = default;
  explicit IQIntern(QueueRecord record);
  IQIntern(RecordKind kind, const KOVTime16& time, const KOVDIDListEntry& request);
  static IQIntern endOfBatch(const KOVTime16& time);
  // The batch time, if these bytes of the file are an end record.
  static std::optional<KOVTime16> timeOfEndRecord(ByteView bytes);

  QueueRecord record() const { return QueueRecord(ByteView(bytes_).first(size_)); }
  void set_kind(RecordKind kind) { bytes_[QueueRecord::kKind] = static_cast<std::uint8_t>(kind); }

  void write(KOVMediaInterface& media) const override;
  // Raises 972 when an action and a kind have changed places, and 973 for any other impossible
  // field. A medium that fails or ends is for the caller to notice.
  void read(KOVMediaInterface& media) override;

 private:
  std::array<std::uint8_t, QueueRecord::kMaxSize> bytes_{};
  std::size_t size_ = QueueRecord::kId;
};

// What the records that it is shown, in the order of the file, add up to.
class QueueSummary {
 public:
  void add(QueueRecord record);

  std::uint32_t closedRequests() const { return closedRequests_; }
  const KOVTime16& newestBatch() const { return newestBatch_; }

 private:
  KOVTime16 batch_;
  std::uint32_t batchRequests_ = 0;
  std::uint32_t closedRequests_ = 0;
  KOVTime16 newestBatch_;
};

}  // namespace orn
