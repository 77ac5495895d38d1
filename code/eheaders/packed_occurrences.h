// Occurrences, and the packed form in which occurrence lists hold them.
#pragma once

#include "platform/os/bytes.h"

namespace orn {

// Those of one list ascend in this order of the members.
struct Occurrence {
  std::uint16_t document = 0;  // its index within the span; not part of the packed form
  std::uint16_t key1 = 0;
  std::uint8_t key2 = 0;
  std::uint8_t key3 = 0;
  std::uint8_t flag = 0;  // non-zero when read from a packed form whose F is set; never packed

  bool operator==(const Occurrence&) const = default;
};

// The shortest form that holds the keys, most significant bit first:
//
//   0 k1:7              | F k2:3 k3:4
//   1 0 k3:6            | F k2:4 k1 high:3 | k1 low
//   1 1 0 k1 high:5     | k1 low           | k2     | F k3:7
//   1 1 1 0 0 0 0 F     | k1 high          | k1 low | k2     | k3
inline constexpr std::size_t kMaxPackedSize = 5;

constexpr std::size_t packedSize(const Occurrence& occurrence) {
  if (occurrence.key1 < 128 && occurrence.key2 < 8 && occurrence.key3 < 16) return 2;
  if (occurrence.key1 < 2048 && occurrence.key2 < 16 && occurrence.key3 < 64) return 3;
  if (occurrence.key1 < 8192 && occurrence.key3 < 128) return 4;
  return 5;
}

// The same, told from the first byte of the packed form.
constexpr std::size_t packedSizeFrom(std::uint8_t first) {
  return 2 + (first >= 0x80) + (first >= 0xC0) + (first >= 0xE0);
}

inline void packOccurrence(const Occurrence& occurrence, ByteWriter& out) {
  const std::uint32_t k1 = occurrence.key1;
  const std::uint32_t k2 = occurrence.key2;
  const std::uint32_t k3 = occurrence.key3;
  switch (packedSize(occurrence)) {
    case 2:
      return out.be<std::uint16_t>(k1 << 8 | k2 << 4 | k3);
    case 3:
      out.byte(0x80 | k3);
      return out.be<std::uint16_t>(k2 << 11 | k1);
    case 4:
      return out.be<std::uint32_t>(0xC0000000 | k1 << 16 | k2 << 8 | k3);
    default:
      out.byte(0xE0);
      return out.be<std::uint32_t>(k1 << 16 | k2 << 8 | k3);
  }
}

inline Occurrence unpackOccurrence(ByteReader& in, std::uint16_t document = 0) {
  const auto make = [document](unsigned k1, unsigned k2, unsigned k3, unsigned flag) {
    return Occurrence{document, static_cast<std::uint16_t>(k1), static_cast<std::uint8_t>(k2),
                      static_cast<std::uint8_t>(k3), static_cast<std::uint8_t>(flag)};
  };
  const unsigned first = in.byte();
  if (first < 0x80) {
    const unsigned rest = in.byte();
    return make(first, rest >> 4 & 0x07, rest & 0x0F, rest >> 7);
  }
  if (first < 0xC0) {
    const unsigned rest = in.be<std::uint16_t>();
    return make(rest & 0x7FF, rest >> 11 & 0x0F, first & 0x3F, rest >> 8 & 0x80);
  }
  if (first < 0xE0) {
    const ByteView rest = in.bytes(3);
    return make((first & 0x1F) << 8 | rest[0], rest[1], rest[2] & 0x7F, rest[2] & 0x80);
  }
  const unsigned rest = in.be<std::uint32_t>();
  return make(rest >> 16, rest >> 8 & 0xFF, rest & 0xFF, first & 0x01);
}

// A group is a header byte and 1 to 63 bytes of packed occurrences of one document.
//
//   header   0 | the group begins a document | number of bytes:6
inline constexpr std::size_t kMaxGroupLength = 63;

constexpr std::uint8_t groupHeader(bool beginsDocument, std::size_t length) {
  return static_cast<std::uint8_t>((beginsDocument ? 0x40 : 0) | length);
}
constexpr bool groupBeginsDocument(std::uint8_t header) { return (header & 0x40) != 0; }
constexpr std::size_t groupLength(std::uint8_t header) { return header & kMaxGroupLength; }
constexpr bool isGroupHeader(std::uint8_t byte) { return byte < 0x80 && groupLength(byte) != 0; }

}  // namespace orn
