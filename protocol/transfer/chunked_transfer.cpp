// Sending and receiving one segment in chunks.
#include "code/headers/protocol/chunked_transfer.h"

#include <algorithm>
#include <new>

#include "code/headers/protocol/chunk_header.h"
#include "code/headers/protocol/communication_block.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

// Moves one segment over a block's transport, cut into chunks that each follow a header.
// CsSendData() and CsRecvData() find the client slot, stamp it and return a code, with 0 for
// success. After a successful receive the slot points to the bytes inside the caller's
// ReceivedSegment, whose destructor takes that pointer back.
constexpr int kSendTraceClass = 6;
constexpr int kReceiveTraceClass = 7;

constexpr std::int32_t kNoBlockToSendOn = 270;
constexpr std::int32_t kNoBlockToReceiveOn = 280;
constexpr auto kBadChunk = static_cast<std::int32_t>(Error::BadRequest);
constexpr auto kNoRoom = static_cast<std::int32_t>(Error::ReceiveStorage);

// Beyond this, a segment takes room for the most that it may hold at once, whose pages come only
// as they are written, rather than being copied each time it doubles.
constexpr std::size_t kGrownInPlaceAbove = 1 << 20;

bool enlarge(Bytes& block, std::size_t by) {
  // Subtracting avoids the overflow that adding could bring. It relies on the block never being
  // larger than kMaxSize, which this very test ensures as long as the block grows only here.
  if (by > ReceivedSegment::kMaxSize - block.size()) return false;
  try {
    // With 1,000,000 bytes held and 100,000 to come, 1,100,000 exceeds 1,048,576, so unless the
    // capacity is already enough, the full maximum is reserved. Later chunks then find the
    // capacity there and skip this.
    if (block.size() + by > std::max(block.capacity(), kGrownInPlaceAbove)) {
      try {
        block.reserve(ReceivedSegment::kMaxSize);
      } catch (const std::bad_alloc&) {
        // Then it grows as it would have, a chunk at a time.
      }
    }
    block.resize(block.size() + by);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::int32_t receiveChunks(Transport& transport, std::int32_t handle, ReceivedSegment& segment) {
  // Carried from one receive call to the next, so it must live outside the loop.
  std::int32_t context = 0;
  ChunkHeader header;
  segment.data.clear();
  do {
    ChunkHeader::Encoded bytes;
    if (const std::int32_t code = transport.receive(context, handle, bytes)) return code;
    header = ChunkHeader::decode(bytes);
    // Set from every header, so the last one decides.
    segment.more = header.moreSegments;
    segment.formatWord = header.formatWord;
    segment.value = header.value;
    if (!header.isSound()) return kBadChunk;
    // In a do loop, continue goes to the condition, so an empty chunk can still end the segment or
    // announce another.
    if (header.length == 0) continue;
    if (!enlarge(segment.data, header.length)) return kNoRoom;
    const ByteSpan chunk = ByteSpan(segment.data).last(header.length);
    if (const std::int32_t code = transport.receive(context, handle, chunk)) return code;
  } while (header.moreChunks);
  return 0;
}

}  // namespace

ReceivedSegment::~ReceivedSegment() {
  // The slot may point to a later segment by now, and that one must keep its data.
  if (slot && slot->get_data() == &data) slot->freeData();
}

std::int32_t CsSendData(ComABlockS* block, ByteView data, bool more, std::uint16_t value) {
  if (!block) return kNoBlockToSendOn;
  KOVShClientEntry& slot = block->slot();
  slot.set_timestamp();
  const KOVFunctionTrace trace(TraceComponent::Communication, kSendTraceClass, "CsSend");

  std::int32_t context = 0;
  const std::int32_t code = sendInChunks(data, more, value, [&](ByteView bytes) {
    return block->transport.send(context, slot.get_handle(), bytes);
  });
  if (code != 0) {
    trace.note("CsSend returned : ", code);
    // Leaves a mark in the slot for others to see; the caller gets the code as well.
    slot.set_status(KOVCommStatus::SendFailed);
  }
  return code;
}

std::int32_t CsRecvData(ComABlockS* block, ReceivedSegment& segment) {
  if (!block) return kNoBlockToReceiveOn;
  KOVShClientEntry& slot = block->slot();
  slot.set_timestamp();
  const KOVFunctionTrace trace(TraceComponent::Communication, kReceiveTraceClass, "CsRecv");

  const std::int32_t code = receiveChunks(block->transport, slot.get_handle(), segment);
  if (code != 0) {
    trace.note("CsRecv returned : ", code);
    return code;
  }
  // Set only on success, so a failed segment has no new link to the slot.
  segment.slot = &slot;
  slot.set_data(&segment.data);
  return 0;
}

}  // namespace orn
