// The buffers of a request and its reply.
#include "code/headers/protocol/stream_buffer.h"

#include <algorithm>

#include "code/headers/protocol/chunked_transfer.h"
#include "platform/services/errors.h"

namespace orn {
namespace {

// A read that comes this near to the end of the data pulls the next segment ahead of need.
constexpr std::size_t kPullMargin = 100;
// A reader may go back over two items, so that much stays behind the cursor.
constexpr std::size_t kKeptBehind = 2 * 0x10000;

}  // namespace

// A unit of at least 1 keeps the divisions by unitSize_ defined.
KOVDsBuffer::KOVDsBuffer(std::size_t unitSize, ComABlockS* block)
    : block_(block), unitSize_(std::max<std::size_t>(unitSize, 1)) {
  end_ = unitSize_;
}

KOVDsBuffer::KOVDsBuffer(ComABlockS* block, ByteView segment, bool more)
    : KOVDsBuffer(segment.size(), block) {
  isInput_ = true;
  more_ = more;
  // The real size, which is 0 for an empty segment although the unit is then 1.
  end_ = segment.size();
  storeBytes(storage_->at(0, end_), 0, segment);
}

void KOVDsBuffer::init() {
  KOVBuffer::init();
  denyCount_ = 0;
  if (!isInput_) end_ = unitSize_;
}

void KOVDsBuffer::ensure(std::size_t length) {
  const std::size_t needed = cursor_ + length;
  // Rounds up to whole units: with a unit of 100, a cursor at 80 and a length of 50, 130 bytes are
  // needed and end_ becomes 200.
  if (needed > end_) end_ = (needed + unitSize_ - 1) / unitSize_ * unitSize_;
}

void KOVDsBuffer::Put(const char* data, std::size_t length) {
  // Sends what is there to make room. While swapping is denied, the data must stay in memory.
  if (cursor_ + length > end_ && denyCount_ == 0 && !isInput_) send(true, 0);
  KOVBuffer::Put(data, length);
}

void KOVDsBuffer::denySwapping() {
  // Sends before the count goes up, as nothing is sent afterwards until the matching
  // allowSwapping().
  sendIfHalfFull();
  ++denyCount_;
}

void KOVDsBuffer::allowSwapping() {
  if (denyCount_ > 0) --denyCount_;
  sendIfHalfFull();
}

void KOVDsBuffer::sendIfHalfFull() {
  // Only the part in the current unit counts. With a unit of 100, a cursor at 50 sends, but one at
  // 130 does not, since 30 is less than half.
  if (denyCount_ == 0 && cursor_ % unitSize_ * 2 >= unitSize_) send(true, 0);
}

void KOVDsBuffer::send(bool more, std::uint16_t value) {
  const std::int32_t code = CsSendData(block_, storage_->at(0, cursor_), more, value);
  // The buffer is emptied before the code is checked, so it is ready for new data even when this
  // raises.
  storage_->clear();
  rewind();
  end_ = unitSize_;
  if (code != 0) raise(Error::SendFailed);
}

void KOVDsBuffer::Get(char* data, std::size_t length) {
  if (more_ && remainingLength() < length + kPullMargin) pull();
  // The pull above fetches one segment at most, which may be too short or empty.
  pullUntil(length);
  KOVBuffer::Get(data, length);
}

bool KOVDsBuffer::atEnd() {
  // An empty segment may be followed by a full one, so the end is known only after pulling for a
  // byte.
  pullUntil(1);
  return KOVBuffer::atEnd();
}

void KOVDsBuffer::skip(std::size_t length) {
  pullUntil(length);
  if (isInput_ && length > remainingLength()) raise(Error::BadRequest);
  KOVBuffer::skip(length);
}

void KOVDsBuffer::pullUntil(std::size_t remaining) {
  while (more_ && remainingLength() < remaining) pull();
}

void KOVDsBuffer::pull() {
  ReceivedSegment segment;
  // A failure is kept: later calls raise it again without touching the connection.
  if (pullFailure_ == 0) pullFailure_ = CsRecvData(block_, segment);
  if (pullFailure_ != 0) raise(static_cast<Error>(pullFailure_));
  // Frees what lies more than 131,072 bytes behind the cursor, so a long request does not pile up
  // in memory.
  if (cursor_ > kKeptBehind) storage_->release(cursor_ - kKeptBehind);
  storeBytes(storage_->at(end_, segment.data.size()), 0, segment.data);
  end_ += segment.data.size();
  more_ = segment.more;
}

bool KOVDsBuffer::discardRest() {
  for (ReceivedSegment segment; more_ && pullFailure_ == 0; more_ = segment.more) {
    // The segment is received but not stored, as nobody will read it.
    pullFailure_ = CsRecvData(block_, segment);
  }
  return pullFailure_ == 0;
}

}  // namespace orn
