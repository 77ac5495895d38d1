// Large blocks as mappings of their own, placed so that transparent huge pages can back them.
#include "platform/os/large_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace orn::os {
namespace {

constexpr std::size_t kHugePage = 2 << 20;
// So much of a block lies before its first huge page, so that reserving much and using little stays
// cheap. A block of no more than this comes from the heap.
constexpr std::size_t kSmallPart = 256 << 10;

constexpr std::size_t roundedUp(std::size_t size) {
  return (size + kHugePage - 1) & ~(kHugePage - 1);
}

constexpr std::size_t mappedSize(std::size_t size) {
  return kSmallPart + roundedUp(size - kSmallPart);
}

}  // namespace

void* allocateLarge(std::size_t size) {
  if (size <= kSmallPart) return ::operator new(size);
  size = mappedSize(size);
  void* mapped =
      ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();

  const auto address = reinterpret_cast<std::uintptr_t>(mapped);
  const std::size_t before = roundedUp(address + kSmallPart) - (address + kSmallPart);
  char* block = static_cast<char*>(mapped) + before;
  if (before > 0) ::munmap(mapped, before);
  ::munmap(block + size, kHugePage - before);
  ::madvise(block, size, MADV_HUGEPAGE);  // only advice: small pages do as well, more slowly
  return block;
}

void freeLarge(void* block, std::size_t size) noexcept {
  if (size <= kSmallPart) return ::operator delete(block);
  ::munmap(block, mappedSize(size));
}

}  // namespace orn::os
