// Counting the documents of a span.
#include "code/eheaders/list_access.h"

namespace orn {

constinit const std::array<std::uint16_t, 256> Rcount_bits_tab = [] {
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < table.size(); ++byte) table[byte] = std::popcount(byte);
  return table;
}();

std::uint32_t documentsBelow(BitmapView bitmap, std::uint32_t index) {
  std::uint32_t count = 0;
  const std::size_t wholeWords = index / 64;
  for (std::size_t word = 0; word < wholeWords; ++word) {
    count += std::popcount(loadLE<std::uint64_t>(bitmap, word * 8));
  }
  if (index % 64 != 0) {
    count += std::popcount(loadBE<std::uint64_t>(bitmap, wholeWords * 8) >> (64 - index % 64));
  }
  return count;
}

void g_count_bits(BitmapView bitmap, std::uint32_t& counter) {
  counter += documentsBelow(bitmap, kDocumentsPerSpan);
}

}  // namespace orn
