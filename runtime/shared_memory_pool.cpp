// A named segment whose bytes are handed out in order.
#include "code/headers/runtime/shared_memory_pool.h"

#include <limits>

namespace orn {
namespace {

// Hands out bytes of a named shared segment one after another, adding memory as it is needed. The
// counts of maximum, used and committed bytes sit in a header at the start of the segment, where
// attached processes find them.
constexpr std::uint32_t kPageSize = 4096;

}  // namespace

struct KOVShMemPool::Header {
  std::uint32_t maximum;
  std::uint32_t used;
  std::uint32_t committed;
};

KOVShMemPool::Header& KOVShMemPool::header() const {
  static_assert(sizeof(Header) == 12);
  return *reinterpret_cast<Header*>(memory_->pointer());
}

bool KOVShMemPool::create(std::uint32_t size) {
  // Leaves room for the header and one page, so the sums below stay within 32 bits.
  if (size > std::numeric_limits<std::uint32_t>::max() - sizeof(Header) - kPageSize) return false;
  // Starts as a local copy, because the segment has no memory for a header until grow() has added
  // some.
  Header sizes{.maximum = static_cast<std::uint32_t>(size + sizeof(Header))};
  memory_ = std::make_unique<KOVSharedMemory>(key_, sizes.maximum);
  if (memory_->fail() || !grow(sizes, sizeof(Header))) {
    memory_.reset();
    return false;
  }
  header() = sizes;
  return true;
}

void* KOVShMemPool::attach() {
  if (!memory_) memory_ = std::make_unique<KOVSharedMemory>(key_);
  // The first byte behind the header, which is where the first allocation starts.
  if (memory_->pointer()) return &header() + 1;
  memory_.reset();
  return nullptr;
}

void* KOVShMemPool::allocate(std::uint32_t size) {
  if (!memory_) return nullptr;
  // Taken before grow() moves the used count on. A size of 0 gives the address that the next call
  // gets too.
  std::uint8_t* start = memory_->pointer() + header().used;
  return grow(header(), size) ? start : nullptr;
}

bool KOVShMemPool::grow(Header& sizes, std::uint32_t size) {
  if (size > sizes.maximum - sizes.used) return false;
  const std::uint32_t needed = sizes.used + size;
  if (needed > sizes.committed) {
    const bool nearTheEnd = sizes.used + kPageSize > sizes.maximum;
    const std::uint32_t amount = nearTheEnd
                                     ? sizes.maximum - sizes.committed
                                     : ((needed - sizes.committed) / kPageSize + 1) * kPageSize;
    // Counts change only after this succeeds, so a failed call leaves the pool as it was. With 12
    // bytes used, 4096 committed and a maximum of 10,012, a request for 5000 needs 5012, which is
    // 916 too many, so one page is added.
    if (!memory_->append(amount, sizes.committed)) return false;
    sizes.committed += amount;
  }
  sizes.used = needed;
  return true;
}

}  // namespace orn
