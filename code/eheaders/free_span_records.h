// The session records in which a reorganisation keeps the free numbers of the old generations.
#pragma once

#include <optional>

#include "code/eheaders/session_data.h"
#include "code/eheaders/spans.h"

namespace orn {

// One span of a list, as a value.
struct Span {
  std::uint32_t firstDocument() const { return number * kDocumentsPerSpan; }
  std::uint32_t count() const {
    std::uint32_t bits = 0;
    g_count_bits(bitmap, bits);
    return bits;
  }
  bool isFull() const { return count() == kDocumentsPerSpan; }

  std::uint32_t number = 0;
  SpanBitmap bitmap{};
};

constexpr std::uint32_t spanOf(std::uint32_t document) { return document / kDocumentsPerSpan; }
constexpr std::uint32_t lastOfSpan(std::uint32_t document) {
  return document | (kDocumentsPerSpan - 1);
}

// The primary range has a record for each span with free numbers, the update range for every span.
// An n-gram index has records only of its deleted documents.
inline constexpr std::string_view kFreePrimaryItem = "PAVPDLU ";
inline constexpr std::string_view kFreeUpdateItem = "PAVUDLU ";

// The session-data buffer of a reorganisation. A record is numbered by its span, and its data is
// that span's entry.
class Sdmibuff {
 public:
  SessionDataResult put(SystemCtlBlk& scb, std::string_view item, const Span& span);
  // Reads the item's first span at or above `from`; `span` is empty when there is none.
  SessionDataResult get(SystemCtlBlk& scb, std::string_view item, std::uint32_t from,
                        std::optional<Span>& span);

 private:
  SpanEntry entry() { return SpanEntry(std::span(record_).last<SpanEntry::kSize>()); }

  std::array<std::uint8_t, kSessionDataOffset + SpanEntry::kSize> record_{};
};

}  // namespace orn
