// The class numbers under which the search layer writes to the trace.
#pragma once

#include "platform/services/trace.h"

namespace orn {

enum class SearchClass {
  FreeTextArgument = 1,
  FoundDocumentList = 4,
  Criterion = 18,
  NegatedCriterion = 19,
  ProximityCriterion = 20,
  Query = 23,
  DocumentScopeEntry = 28,
  GroupScopeEntry = 29,
  ResultList = 31,
  ListOfResultLists = 33,
  SessionBoundResultList = 34,
};

class SearchTrace : public KOVFunctionTrace {
 public:
  SearchTrace(SearchClass searchClass, const char* method)
      : KOVFunctionTrace(TraceComponent::Search, static_cast<int>(searchClass), method) {}
};

}  // namespace orn
