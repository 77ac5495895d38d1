// One segment of a data stream on its way over a client connection.
#pragma once

#include <cstdint>

#include "platform/os/bytes.h"

namespace orn {

struct ComABlockS;

struct ReceivedSegment {
  Bytes data;
  bool more = false;  // further segments of the same data stream follow
  std::int32_t formatWord = 0;
  std::int32_t value = 0;
};

// Both return 0, the transport's own code, or 270 (sending) and 280 (receiving) without a block.
std::int32_t CsSendData(ComABlockS* block, ByteView data, bool more, std::uint16_t value);
std::int32_t CsRecvData(ComABlockS* block, ReceivedSegment& segment);

}  // namespace orn
