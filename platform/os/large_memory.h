// Memory for arrays of many megabytes, for which the first touch of each page is the main cost.
#pragma once

#include <cstddef>
#include <vector>

namespace orn::os {

// A large block comes in huge pages where the system has them, and is really given back when it is
// freed. A small one comes from the heap. Throws std::bad_alloc.
void* allocateLarge(std::size_t size);
void freeLarge(void* block, std::size_t size) noexcept;

inline constexpr std::size_t kCacheLine = 64;

// Starts to bring the line at the address into the processor's cache. Any address is harmless.
inline void prefetch(const void* address) { __builtin_prefetch(address); }

template <typename T>
struct LargeAllocator {
  using value_type = T;

  LargeAllocator() = default;
  template <typename Other>
  LargeAllocator(const LargeAllocator<Other>&) {}
  bool operator==(const LargeAllocator&) const = default;

  T* allocate(std::size_t count) { return static_cast<T*>(allocateLarge(count * sizeof(T))); }
  void deallocate(T* block, std::size_t count) { freeLarge(block, count * sizeof(T)); }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace orn::os
