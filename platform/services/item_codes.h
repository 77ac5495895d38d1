// The code points of all data-stream items, in order.
#pragma once

#include <cstdint>

namespace orn {

// Any 16-bit value may arrive in a request.
enum class Item : std::uint16_t {
  IndexGroup = 0x0032,
  IndexName = 0x003C,
  IndexTitle = 0x003D,
  ClientLibraryService = 0x003F,
  ServerLibraryService = 0x0040,
  LibraryId = 0x0041,
  IndexDescription = 0x0042,
  DataPath = 0x0043,
  WorkPath = 0x0044,
  DocumentId = 0x006A,
  DocumentGroupId = 0x006B,
  Ccsid = 0x0073,
  Language = 0x0074,
  Reason = 0x0227,
  DocumentFormat = 0x022C,
  DocumentModel = 0x022D,
  DocumentStatus = 0x03F4,
  StatusTime = 0x0450,
  Request = 0x07D0,
  Envelope = 0x07D1,
  CommandData = 0x07D7,
  CommandName = 0x07D8,
  DocumentInputTable = 0x0811,
  ErrorInsert = 0x0900,
  Message = 0x0901,
  MessageReason = 0x0902,
  MessageText = 0x0903,
};

}  // namespace orn
