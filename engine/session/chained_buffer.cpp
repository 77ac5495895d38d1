// The making of chained buffers.
#include "code/eheaders/chained_buffer.h"

#include <algorithm>
#include <new>

namespace orn {

int g_eye_make_buf(EngineContext& context, ChainedBuffer*& cell, std::uint16_t size,
                   std::string_view eyeCatcher, char chainFlag, std::string_view storageName) {
  ChainedBuffer* const predecessor = chainFlag == 'Y' || chainFlag == 'y' ? cell : nullptr;
  if (size == 0) size = predecessor != nullptr ? predecessor->size() : ChainedBuffer::kDefaultSize;
  size = std::max<std::uint16_t>(size, ChainedBuffer::kHeaderSize);
  if (eyeCatcher.empty() && predecessor != nullptr) eyeCatcher = predecessor->eyeCatcher();

  void* block = nullptr;
  if (const int code = g_eye_get_stor(context, block, sizeof(ChainedBuffer) + size, storageName)) {
    return code;
  }
  cell = ::new (block) ChainedBuffer(size);
  storeBytes(cell->bytes(), 0, asBytes(eyeCatcher.substr(0, ChainedBuffer::kEyeCatcherLength)));
  storeLE<std::uint16_t>(cell->bytes(), ChainedBuffer::kSizeOffset, size);
  cell->setUsed(ChainedBuffer::kHeaderSize);
  cell->previous = predecessor;
  if (predecessor != nullptr) predecessor->next = cell;
  return 0;
}

BufferPtr makeBuffer(EngineContext& context, std::uint16_t size, std::string_view eyeCatcher) {
  ChainedBuffer* buffer = nullptr;
  if (g_eye_make_buf(context, buffer, size, eyeCatcher) != 0) return nullptr;
  return BufferPtr(buffer);
}

}  // namespace orn
