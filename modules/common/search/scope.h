// The documents that a document or group scope names.
#pragma once

#include "code/headers/search/search_scope.h"
#include "modules/common/search/index_reader.h"

namespace orn {

// Live documents only. A group holds the ids that begin with its name and a backslash.
DocumentSet documentsInScope(IndexReader& index, const KOVScopeEntryBase& scope);

}  // namespace orn
