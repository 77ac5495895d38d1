// The handlers of the core requests. Each finds its request in the control block, writes its reply
// into the request area, and reports through messages.
#pragma once

#include <string_view>

namespace orn {

struct SystemCtlBlk;

struct CallerIdentity {
  std::string_view userNode;
  std::string_view userName;
};

// The dispatcher.
void kovsre(SystemCtlBlk& scb, const CallerIdentity& caller);

void kovsc00(SystemCtlBlk& scb, const CallerIdentity* caller);  // SIGN, or without a caller SOFF
void kovac00(SystemCtlBlk& scb);                                // ACCS and LEAV
void kovra00(SystemCtlBlk& scb);                                // GETL and PURQ
void kovgladn(SystemCtlBlk& scb);                               // GLAD

}  // namespace orn
