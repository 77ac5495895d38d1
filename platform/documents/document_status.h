// What became of a document: the answer to an access, and what its library is told afterwards.
#pragma once

#include <cstdint>

#include "platform/documents/library_exits.h"

namespace orn {

// library_exits.h says what each means. A library may answer with values of its own.
enum class DocumentStatus : std::uint16_t {
  Available = ORN_DOCUMENT_AVAILABLE,
  Indexed = Available,
  LeftOut = ORN_DOCUMENT_LEFT_OUT,
  NotIndexed = ORN_DOCUMENT_NOT_INDEXED,
  Unreadable = ORN_DOCUMENT_UNREADABLE,
  AddWithdrawn = ORN_DOCUMENT_ADD_WITHDRAWN,
  DeleteWithdrawn = ORN_DOCUMENT_DELETE_WITHDRAWN,
  Gone = ORN_DOCUMENT_GONE,
  NotNow = ORN_DOCUMENT_NOT_NOW,
};

}  // namespace orn
