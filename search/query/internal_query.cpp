// What all internal queries have in common.
#include "code/headers/search/internal_query.h"

#include "code/headers/indexing/search_index.h"
#include "code/headers/search/search_scope.h"
#include "platform/services/errors.h"

namespace orn {

// Sets up what internal queries share: construction takes the search scope and raises EmptyScope
// if it has no entries, and processing conditions can be handed over to conditions_ afterwards.
KOVIntQueryInterface::KOVIntQueryInterface(KOVQZEnvironment&, KOVSearchScope& scope)
    : scope_(scope) {
  if (scope.entries().empty()) raise(Error::EmptyScope);
}

KOVIntQueryInterface::KOVIntQueryInterface(const KOVIntQueryInterface&) = default;

KOVIntQueryInterface::~KOVIntQueryInterface() = default;

void KOVIntQueryInterface::setProcessingConditions(const KOVProcessingConditions& conditions) {
  conditions_.take(conditions);
}

}  // namespace orn
