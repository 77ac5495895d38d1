// What a server program hands the library so that it can reach a client.
#pragma once

#include "code/headers/protocol/client_slots.h"

namespace orn {

// Each function moves exactly the given bytes over the connection with that handle, and returns 0
// or a code of its own. `context` is 0 at the first call for a segment, and the transport's to use.
class Transport {
 public:
  virtual std::int32_t send(std::int32_t& context, std::int32_t handle, ByteView bytes) = 0;
  virtual std::int32_t receive(std::int32_t& context, std::int32_t handle, ByteSpan bytes) = 0;

 protected:
  ~Transport() = default;
};

struct ComABlockS {
  KOVShClientEntry& slot() const { return slots.elementAt(cursor); }

  KOVShGlobalEntryList::Cursor cursor;
  KOVShGlobalEntryList& slots;
  Transport& transport;
};

}  // namespace orn
