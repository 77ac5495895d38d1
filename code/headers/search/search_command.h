// The search command. docs/protocol-search.md describes its request and its reply.
#pragma once

#include <cstdint>

#include "code/headers/protocol/command.h"

namespace orn {

class KOVQuery;
struct ComABlockS;

class KOVCmdSearch final : public KOVCmd {
 public:
  // "KOVSRCHSRCH" has no block and the flag 0; "KOVSRCHISRC" has the client's block and the flag 1.
  KOVCmdSearch(KOVQZEnvironment& environment, ComABlockS* block, int commandFlag)
      : KOVCmd(environment), commandFlag_(commandFlag), block_(block) {}

  // Returns the status of the index that the request names, or 0 when it names the master index
  // and so searches those of its index scope. No session is left running, however it ends.
  std::uint16_t Execute(KOVBuffer& in, KOVBuffer& out) override;

 private:
  std::uint16_t searchOneIndex(KOVQuery& query, KOVBuffer& out) const;

  int commandFlag_;
  ComABlockS* block_;
};

}  // namespace orn
