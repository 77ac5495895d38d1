// The internal query: what an index module makes of a query, and how a search drives it.
//
// A search of one index is a session:
//
//   setCommunicationBlock, startSearchSession, doTheSearch,
//   if there are hits: writeIndexRelatedData, getSlice for every 100 of them, slicesDone,
//   if any were delivered: writeGlobalData,
//   endSearchSession
//
// A search of several indexes is one call of `search`, which ends whatever it starts.
#pragma once

#include <cstdint>

#include "code/headers/search/processing_conditions.h"
#include "code/template/ref_count_link.h"

namespace orn {

class KOVBuffer;
class KOVListOfSRLs;
class KOVQZEnvironment;
class KOVSRL;
class KOVSearchScope;
class KOVSrchIndex;
struct ComABlockS;

// Held through KOVRefCountLink by the query and by result lists. The scope and the tokens belong to
// the query and stay valid during every call but the destructor.
class KOVIntQueryInterface : public RefCounted {
 public:
  virtual ~KOVIntQueryInterface();

  // Each searches every usable index of the scope and reports the status of the others. The first
  // is only called for a scope of one index. The last writes the whole reply, as KOVListOfSRLs
  // does. A list that the module makes gets its index and set_pIntQuery(this) from the module.
  virtual void search(KOVQZEnvironment& environment, const KOVProcessingConditions& conditions,
                      KOVSRL& list) = 0;
  virtual void search(KOVQZEnvironment& environment, const KOVProcessingConditions& conditions,
                      KOVListOfSRLs& lists) = 0;
  virtual void search(KOVQZEnvironment& environment, const KOVProcessingConditions& conditions,
                      KOVBuffer& reply) = 0;

  // The list comes with its index and its link to this query. If the call raises or sets a status
  // in the list, no session runs and the module has given back whatever it took.
  virtual void startSearchSession(KOVQZEnvironment& environment,
                                  const KOVProcessingConditions& conditions, KOVSRL& list) = 0;

  // Sets the list's hit count, and the kind, maximum and reported count of its document list; or
  // else its status. The search command ignores the result.
  virtual int doTheSearch(KOVSRL& list) = 0;

  // Adds the hits `first` to `last`, counted from 1, to the list's emptied document list.
  virtual void getSlice(KOVSRL& list, std::uint32_t first, std::uint32_t last) = 0;
  virtual void slicesDone() = 0;

  // Called exactly once for every session that ran, also after a status or an exception. The list
  // may be gone by then.
  virtual void endSearchSession() = 0;

  // The module's own items: in the reply's global group, and before an index's documents.
  virtual void writeGlobalData(KOVBuffer& /*reply*/) {}
  virtual void writeIndexRelatedData(KOVBuffer& /*reply*/) {}

  // The client's connection, or null.
  virtual void setCommunicationBlock(ComABlockS* /*block*/) {}

  virtual void setProcessingConditions(const KOVProcessingConditions& conditions);

 protected:
  // Raises 415 for a scope without entries.
  KOVIntQueryInterface(KOVQZEnvironment& environment, KOVSearchScope& scope);

  // The copy shares the index, and nobody holds it yet.
  KOVIntQueryInterface(const KOVIntQueryInterface& other);

  KOVSearchScope& scope() const { return scope_; }

  // Those last given to setProcessingConditions.
  const KOVProcessingConditions& conditions() const { return conditions_; }

  // For the handle of the index being searched; empty until the module fills it.
  KOVRefCountLink<KOVSrchIndex>& index() { return index_; }

 private:
  KOVSearchScope& scope_;
  KOVRefCountLink<KOVSrchIndex> index_;
  KOVProcessingConditions conditions_;
};

}  // namespace orn
