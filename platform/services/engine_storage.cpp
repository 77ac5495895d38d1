// The engine's storage manager.
#include "platform/services/engine_storage.h"

#include <cstdlib>

namespace orn {

StorageChain::StorageChain() {
  head_.next = &head_;
  head_.previous = &head_;
}

void* StorageChain::take(std::size_t size, std::string_view name) {
  const bool withinLimit = bytesInUse_ <= limit_ && size <= limit_ - bytesInUse_;
  if (!withinLimit || size > std::numeric_limits<std::size_t>::max() - sizeof(Header)) {
    return nullptr;
  }
  auto* header = static_cast<Header*>(std::calloc(1, sizeof(Header) + size));
  if (header == nullptr) return nullptr;

  *header = {.next = head_.next, .previous = &head_, .chain = this, .size = size, .name = {}};
  name.copy(header->name, sizeof header->name);
  head_.next->previous = header;
  head_.next = header;
  bytesInUse_ += size;
  return header + 1;
}

void StorageChain::release(void* block) {
  if (block == nullptr) return;
  Header* header = static_cast<Header*>(block) - 1;
  header->previous->next = header->next;
  header->next->previous = header->previous;
  header->chain->bytesInUse_ -= header->size;
  std::free(header);
}

void StorageChain::releaseAll() {
  while (head_.next != &head_) release(head_.next + 1);
}

}  // namespace orn
