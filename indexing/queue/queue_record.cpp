// The records of the queue file "orniq.dat".
#include "indexing/queue/queue_record.h"

#include <algorithm>
#include <utility>

namespace orn {
namespace {

// Ten bytes long, so that an end record takes 4 + 16 + 2 + 10 = 32 bytes in the file.
// `closingTime` relies on that fixed size to find it from the end.
constexpr std::string_view kEndRecordId = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";

bool isKind(std::uint8_t value) {
  const auto kind = static_cast<RecordKind>(value);
  return kind == RecordKind::First || kind == RecordKind::Further || kind == RecordKind::End;
}

bool isAction(std::uint8_t value) {
  const auto action = static_cast<DocumentAction>(value);
  return action == DocumentAction::Delete || action == DocumentAction::AddOrReplace;
}

bool isTime(std::string_view stamp) {
  return std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only the low byte of a kind or an action counts.
std::uint8_t readCode(KOVMediaInterface& media, bool (*isExpected)(std::uint8_t)) {
  const auto value = static_cast<std::uint8_t>(media.get<std::uint32_t>());
  // After a failed read the value means nothing, so it goes back unchecked and the caller finds
  // the failure in the medium.
  if (media.fail() || isExpected(value)) return value;
  raise(isKind(value) || isAction(value) ? Error::QueueOutOfStep : Error::QueueUnknownRecord);
}

}  // namespace

IQIntern::IQIntern(QueueRecord record) : size_(record.bytes().size()) {
  storeBytes(bytes_, 0, record.bytes());
}

// The length counts its own two bytes: an id of 5 characters is stored with length 7, and the
// record takes 1 + 1 + 16 + 2 + 5 = 25 bytes.
IQIntern::IQIntern(RecordKind kind, const KOVTime16& time, const KOVDIDListEntry& request) {
  const std::string_view id = request.get_DID().view();
  ByteWriter out(bytes_);
  out.byte(static_cast<std::uint8_t>(request.get_action()));
  out.byte(static_cast<std::uint8_t>(kind));
  out.bytes(asBytes(time.view()));
  out.le<std::uint16_t>(id.size() + sizeof(std::uint16_t));
  out.bytes(asBytes(id));
  size_ = out.position();
}

IQIntern IQIntern::endOfBatch(const KOVTime16& time) {
  return {RecordKind::End, time, {KOVDocumentID(kEndRecordId), DocumentAction{}}};
}

std::optional<KOVTime16> IQIntern::timeOfEndRecord(ByteView bytes) {
  const KOVTime16 time(asText(slice(bytes, sizeof(std::uint32_t), KOVTime16::kLength)));
  MemoryMedia expected;
  endOfBatch(time).write(expected);
  // Comparing with a freshly built end record checks kind, length and id in one go. The time came
  // from the same bytes and would match itself, so its digits need a check of their own.
  if (!isTime(time.view()) || asText(expected.bytes()) != asText(bytes)) return std::nullopt;
  return time;
}

void IQIntern::write(KOVMediaInterface& media) const {
  const QueueRecord fields = record();
  media.put(static_cast<std::uint32_t>(fields.kind()));
  media.putBytes(fields.bytes().subspan(QueueRecord::kTime));
  if (!fields.isEnd()) media.put(static_cast<std::uint32_t>(fields.action()));
}

void IQIntern::read(KOVMediaInterface& media) {
  const ByteSpan bytes(bytes_);
  bytes[QueueRecord::kKind] = readCode(media, isKind);
  media.getBytes(bytes.subspan(QueueRecord::kTime, QueueRecord::kId - QueueRecord::kTime));
  if (media.fail()) return;

  size_ = QueueRecord::kIdLength + loadLE<std::uint16_t>(bytes, QueueRecord::kIdLength);
  // A length of 7 gives 18 + 7 = 25. Lengths up to 2 leave no id, and the upper limit keeps the
  // next read inside `bytes_`.
  if (size_ <= QueueRecord::kId || size_ > QueueRecord::kMaxSize || !isTime(record().time())) {
    size_ = QueueRecord::kId;
    raise(Error::QueueUnknownRecord);
  }
  media.getBytes(bytes.subspan(QueueRecord::kId, size_ - QueueRecord::kId));
  bytes[QueueRecord::kAction] = record().isEnd() ? 0 : readCode(media, isAction);
}

void QueueSummary::add(QueueRecord record) {
  // A new time drops the requests of a batch that was not closed: B, C, E and then the B of a
  // later batch give 2 closed requests. The open batch still counts for the newest time.
  if (record.time() != batch_.view()) {
    batch_ = KOVTime16(record.time());
    batchRequests_ = 0;
    newestBatch_ = std::max(newestBatch_, batch_);
  }
  if (record.isEnd()) {
    closedRequests_ += std::exchange(batchRequests_, 0);
  } else {
    ++batchRequests_;
  }
}

}  // namespace orn
