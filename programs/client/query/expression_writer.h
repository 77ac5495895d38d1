// The criteria and the free text of a search as items.
#pragma once

#include "programs/client/query/search.h"

namespace orn {

// Throws QueryError for what the items cannot express.
void putExpression(KOVBuffer& out, const Search& search);

}  // namespace orn
