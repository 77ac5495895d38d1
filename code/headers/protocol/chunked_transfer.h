// One segment of a data stream on its way over a client connection.
#pragma once

#include <cstdint>

#include "platform/os/bytes.h"

namespace orn {

struct ComABlockS;
class KOVShClientEntry;

// The client's slot points at the data of the segment received last, for as long as that lives.
struct ReceivedSegment {
  static constexpr std::size_t kMaxSize = 16 << 20;

  ReceivedSegment() = default;
  ReceivedSegment(const ReceivedSegment&) = delete;
  ~ReceivedSegment();

  Bytes data;
  bool more = false;  // further segments of the same data stream follow
  std::int32_t formatWord = 0;
  std::int32_t value = 0;
  KOVShClientEntry* slot = nullptr;
};

// Both return 0, the transport's own code, or 270 (sending) and 280 (receiving) without a block.
// A chunk that claims more than a chunk can hold is 116, and a segment above kMaxSize 1520; an
// empty chunk may stand anywhere in a segment. After any failure the connection is out of step.
std::int32_t CsSendData(ComABlockS* block, ByteView data, bool more, std::uint16_t value);
std::int32_t CsRecvData(ComABlockS* block, ReceivedSegment& segment);

}  // namespace orn
