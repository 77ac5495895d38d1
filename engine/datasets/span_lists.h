// An open DOX, and how it holds document lists.
//
// A list is a head marker followed by an entry for each of its spans, in ascending order:
//
//   span number   0xxxxxxx, or 10xxxxxx and a byte, or 110xxxxx and two; the high bits first
//   value         4 bytes, only in a list that carries values
//   count         below 128: that many (index, byte) pairs of the bitmap; 128: the whole bitmap
//
// An entry never crosses into the next record. A first byte of 111xxxxx is a marker.
#pragma once

#include "code/eheaders/spans.h"
#include "engine/datasets/list_records.h"

namespace orn {

namespace dox {
inline constexpr std::uint8_t kTwoByteNumber = 0x80;
inline constexpr std::uint8_t kThreeByteNumber = 0xC0;
inline constexpr std::uint8_t kFirstMarker = 0xE0;
inline constexpr std::uint8_t kListHead = 0xE2;
inline constexpr std::uint8_t kListHeadWithValues = 0xE3;
inline constexpr std::uint8_t kListGoesOn = 0xE8;  // in the next record
inline constexpr std::uint8_t kRecordEnd = 0xEC;
inline constexpr std::size_t kWholeBitmap = 128;
}  // namespace dox

class SpanWriter final : public ListWriter {
 public:
  static constexpr DataSetKind kKind = DataSetKind::Dox;

  explicit SpanWriter(const Opening& opening) : ListWriter(opening, dox::kRecordEnd) {}

  // Returns the position of a new list, and otherwise 0.
  ListPosition put(const SpanEntry& span, bool startsList);

 private:
  bool carriesValues_ = false;
  std::uint32_t lastSpan_ = 0;
};

class SpanReader final : public ListReader {
 public:
  static constexpr DataSetKind kKind = DataSetKind::Dox;

  explicit SpanReader(const Opening& opening);

  // Without a bookmark of the caller's, that of the read buffer is used.
  std::uint8_t read(ListPosition list, ListRead mode, const ListOptions& options, SpanBuffer& spans,
                    SpanBookmark* callersBookmark);

 private:
  SpanBookmark headOf(ListPosition list, std::size_t buffer);
  bool readEntries(SpanBookmark& at, std::size_t buffer, std::uint32_t firstSpan,
                   SpanBuffer& spans);

  std::vector<SpanBookmark> bookmarks_;
};

}  // namespace orn
