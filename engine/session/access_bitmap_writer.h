// Writes one of the two document bitmaps of an access into session data.
#pragma once

#include <optional>

#include "code/eheaders/access_bitmaps.h"
#include "code/eheaders/list_access.h"

namespace orn {

// A record that session data refuses ends abnormally.
class AccessBitmapWriter {
 public:
  AccessBitmapWriter(SystemCtlBlk& scb, std::string_view item, std::uint32_t spanCount);

  // One call for each span, from span 0 on, and then `finish`.
  void add(BitmapView bitmap);
  void finish();

 private:
  struct Record {
    std::array<std::uint8_t, AccessBitmapReader::kRecordSize> bytes{};
    std::uint16_t sequence = 0;
    std::uint16_t used = 0;
  };

  void beginGroup();
  ChainPosition reserve(std::size_t length, std::string_view stepId);
  ByteSpan groupHeader();
  SessionDataResult store(Record& record);
  void storeHeld(std::string_view abendId);

  SystemCtlBlk& scb_;
  SessionKey key_;
  std::uint32_t spanCount_;
  std::uint32_t span_ = 0;  // the next one
  Record current_;
  // A group header is filled as its spans come, so its record is held until the next one is placed.
  std::optional<ChainPosition> group_;
  std::optional<Record> held_;
};

}  // namespace orn
