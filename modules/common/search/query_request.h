// The core requests "QUER" and "QUEF", which run a query on the accessed index.
#pragma once

#include <cstdint>
#include <vector>

#include "code/headers/search/found_document.h"
#include "code/headers/search/search_scope.h"
#include "modules/common/search/query_plan.h"
#include "platform/services/request_parameters.h"

namespace orn {

// The documents themselves go to session data, for "GETL"; this is the rest.
struct QueryOutcome {
  std::uint32_t matches = 0;
  std::uint32_t hits = 0;  // the matches that are delivered
  // Of a query in the order ByScore: for each ranking term the number of live documents with it,
  // and for each hit how often the terms occur in it.
  std::vector<std::uint32_t> documentFrequencies;
  std::vector<std::vector<tfinfo>> termFrequencies;
};

struct QueryRequest : ParameterRecord {
  QueryRequest(const QueryPlan& plan, const Delivery& delivery, const KOVScopeEntryBase& scope)
      : plan(plan), delivery(delivery), scope(scope) {}

  const QueryPlan& plan;
  Delivery delivery;
  const KOVScopeEntryBase& scope;
  KOVIndexType indexType = kDefaultIndexType;
  const KOVDocumentModel* model = nullptr;
  QueryOutcome outcome;
};

// The handler of both. The query becomes the session's current one. A damaged index raises.
void handleQueryRequest(SystemCtlBlk& ctl);

// Answers a core request that the modules have no use for.
void refuseRequest(SystemCtlBlk& ctl);

}  // namespace orn
