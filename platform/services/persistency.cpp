// The medium in memory.
#include "platform/services/persistency.h"

#include <algorithm>

namespace orn {

void MemoryMedia::putBytes(ByteView bytes) {
  if (!fail()) appendBytes(bytes_, bytes);
}

void MemoryMedia::getBytes(ByteSpan bytes) {
  // The position never passes the size, so this subtraction cannot wrap. A request for too much
  // moves nothing and yields only zeros, not the bytes that were left.
  if (bytes.size() > bytes_.size() - position_) setFail();
  if (fail()) return std::fill(bytes.begin(), bytes.end(), 0);
  storeBytes(bytes, 0, slice(ByteView(bytes_), position_, bytes.size()));
  position_ += bytes.size();
}

ByteSpan MemoryMedia::reset(std::size_t size) {
  clearFail();
  position_ = 0;
  bytes_.assign(size, 0);
  return bytes_;
}

}  // namespace orn
