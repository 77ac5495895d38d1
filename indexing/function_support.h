// What the functions of an index object share: the messages lock, and the way they fail.
#pragma once

#include <exception>

#include "code/headers/admin/entry_proxy.h"
#include "platform/services/scope_guard.h"

namespace orn {

// Holds the lock of the document error table for the scope of the result.
inline auto lockMessages(KOVIndexCatalogEntryProxy& index) {
  index.lockMessages();
  return ScopeExit([&index] { index.unlockMessages(); });
}

// A step of winding up after a failure. Should it fail too, the other steps are still due, and it
// is the first failure that the caller needs to hear of.
template <typename Step>
void windUp(Step step) {
  try {
    step();
  } catch (const std::exception&) {
    return;
  }
}

}  // namespace orn
