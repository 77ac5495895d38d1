// A thread of the server, bound to one client slot.
#pragma once

#include "code/headers/protocol/communication_block.h"
#include "programs/server/connections.h"

namespace orn {

class KOVDsBuffer;
class KOVQZEnvironment;

class Task final : private Transport {
 public:
  Task(KOVQZEnvironment& environment, KOVShGlobalEntryList& slots, std::uint32_t slot)
      : environment_(environment),
        block_{KOVShGlobalEntryList::Cursor(slots, slot), slots, *this} {}

  // Serves one request after the other, of whichever client is next, until the server stops.
  void run(Connections& connections);
  // Serves one request. False when the connection is of no further use.
  bool serve(os::Socket& connection) noexcept;

 private:
  bool serveRequest();
  std::uint16_t execute(KOVDsBuffer& in, KOVDsBuffer& out);

  std::int32_t send(std::int32_t& context, std::int32_t handle, ByteView bytes) override;
  std::int32_t receive(std::int32_t& context, std::int32_t handle, ByteSpan bytes) override;
  std::int32_t codeFor(int error, Connections::Why whyLate = Connections::Why::Stalled);

  KOVQZEnvironment& environment_;
  ComABlockS block_;
  os::Socket* connection_ = nullptr;
  bool connectionFailed_ = false;
  std::optional<Connections::Why> whyDropped_;  // what the log is to say of a failed connection
};

}  // namespace orn
