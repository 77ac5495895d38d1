// The two document bitmaps that a full access leaves in session data.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "code/eheaders/session_data.h"

namespace orn {

inline constexpr std::string_view kExistingDocumentsItem = "ACCSOCCL";
inline constexpr std::string_view kDeletedDocumentsItem = "ACCSDELS";

enum class SpanForm : char { None = '0', All = '1', Explicit = 'X' };

// Reads one of the two items, cheapest in ascending order of the spans. Where the item or the span
// does not exist, no document is in it.
class AccessBitmapReader {
 public:
  static constexpr std::size_t kBitmapSize = 256;
  static constexpr std::size_t kRecordSize = 1024;

  AccessBitmapReader(SystemCtlBlk& scb, std::string_view item);

  // Fills all of `bitmap`, whatever the form.
  SpanForm read(std::uint32_t span, std::span<std::uint8_t, kBitmapSize> bitmap);

 private:
  using Record = std::array<std::uint8_t, kRecordSize>;

  ByteView groupOf(std::uint32_t span);

  SystemCtlBlk& scb_;
  std::uint32_t group_ = 0;
  ChainPosition groupPosition_;
  Record groupRecord_;
  Record partRecord_;
};

}  // namespace orn
