// What document lists and occurrence lists share: positions, modes, options and span bitmaps.
#pragma once

#include <array>
#include <initializer_list>

#include "platform/os/bytes.h"

namespace orn {

// Where a list begins in its data file. The writer tells it, and the caller keeps it.
using ListPosition = std::uint32_t;
inline constexpr ListPosition kNoList = 0xFFFFFFFF;  // reads as an empty list

// A span is 2048 consecutive document numbers. Its bitmap has a bit for each, the highest first.
inline constexpr std::uint32_t kDocumentsPerSpan = 2048;
inline constexpr std::size_t kSpanBitmapSize = kDocumentsPerSpan / 8;
using SpanBitmap = std::array<std::uint8_t, kSpanBitmapSize>;
using BitmapView = std::span<const std::uint8_t, kSpanBitmapSize>;
using BitmapSpan = std::span<std::uint8_t, kSpanBitmapSize>;

// These take a document number or an index within the span.
constexpr std::size_t bitmapByteOf(std::uint32_t document) {
  return document % kDocumentsPerSpan / 8;
}
constexpr std::uint8_t bitmapMaskOf(std::uint32_t document) { return 0x80 >> (document % 8); }
inline bool hasDocument(BitmapView bitmap, std::uint32_t document) {
  return (bitmap[bitmapByteOf(document)] & bitmapMaskOf(document)) != 0;
}
inline void setDocument(BitmapSpan bitmap, std::uint32_t document) {
  bitmap[bitmapByteOf(document)] |= bitmapMaskOf(document);
}
inline void clearDocument(BitmapSpan bitmap, std::uint32_t document) {
  bitmap[bitmapByteOf(document)] &= ~bitmapMaskOf(document);
}

// The lowest index at or above `index` whose bit is set; `kDocumentsPerSpan` when there is none.
inline std::uint32_t nextDocument(BitmapView bitmap, std::uint32_t index) {
  for (; index < kDocumentsPerSpan; index = (index / 64 + 1) * 64) {
    const std::uint64_t bits = loadBE<std::uint64_t>(bitmap, index / 64 * 8) << (index % 64);
    if (bits != 0) return index + std::countl_zero(bits);
  }
  return kDocumentsPerSpan;
}

// How many bits below `index` (0 to 2048) are set.
std::uint32_t documentsBelow(BitmapView bitmap, std::uint32_t index);

// The number of set bits of each byte value.
extern const std::array<std::uint16_t, 256> Rcount_bits_tab;

// Adds the number of set bits to `counter`.
void g_count_bits(BitmapView bitmap, std::uint32_t& counter);

enum class ListWrite : char { NewList = 'Y', SameList = 'N' };
enum class ListRead : char {
  Start = 'N',
  Continue = 'Y',  // after `kRcPartial`: same position and buffer, and no other list in between
};

enum class ReadTag {
  First = 2,             // the first span, or the first document index, wanted; 0
  Section = 3,           // 0
  Buffer = 4,            // of the section's six (DOX has four in a run, COX one in all); 1
  RawGroups = 6,         // COX: non-zero for the groups as they are stored; 0
  Bitmap = 7,            // COX, unpacked: the span's documents; required
  SkipDocuments = 8,     // COX, raw; 0
  DeliverDocuments = 9,  // COX, raw; 2048 and more mean all, which is the default
};

// A tag with its value: dsagspan(..., {{ReadTag::First, 6}, {ReadTag::Buffer, 2}}).
struct ReadOption {
  ReadOption(ReadTag tag, std::uint32_t value) : tag(tag), value(value) {}
  ReadOption(ReadTag tag, BitmapView bitmap) : tag(tag), bitmap(bitmap.data()) {}

  ReadTag tag;
  std::uint32_t value = 0;
  const std::uint8_t* bitmap = nullptr;
};
using ReadOptions = std::initializer_list<ReadOption>;

}  // namespace orn
