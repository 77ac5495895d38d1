// The sort of an array that points at records.
#pragma once

#include <algorithm>
#include <span>

namespace orn {

// Ascending by `compare`, which answers a negative number, 0 or a positive number. Pointers to
// equal records keep their order.
template <typename Pointer, typename Compare>
void KOVQSRT1(std::span<Pointer> pointers, const Compare& compare) {
  std::stable_sort(pointers.begin(), pointers.end(),
                   [&](const Pointer& a, const Pointer& b) { return compare(a, b) < 0; });
}

}  // namespace orn
