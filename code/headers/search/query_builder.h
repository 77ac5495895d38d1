// The query builder: checks a query against its indexes and hands it to their index module.
#pragma once

#include <memory>

#include "code/headers/search/processing_conditions.h"
#include "code/headers/search/query_token.h"

namespace orn {

class KOVIntQueryInterface;
class KOVQZEnvironment;
class KOVSearchScope;
class KOVThesSettings;

// An index module derives its own builder from this one and overrides `construct`. When that is
// called the check has been made: every token suits the common index type, and every scope entry
// is usable or has a status. A lone entry is usable; of several, none need be, and then the word
// module gets the query.
class KOVIntQueryBuilder {
 public:
  // `mode` is 1 when the query asks for ranking, else 0. `thesaurus` may be null.
  KOVIntQueryBuilder(KOVSearchScope& scope, KOVQueryType& queryType, int mode,
                     KOVThesSettings* thesaurus)
      : scope_(scope), queryType_(queryType), thesaurus_(thesaurus), mode_(mode) {}
  virtual ~KOVIntQueryBuilder() = default;

  // Checks the query and returns what the module's builder makes of it. Returns null when the
  // scope's only index can't be searched now. Raises 1106 when no module serves the index type.
  virtual std::unique_ptr<KOVIntQueryInterface> construct(KOVQZEnvironment& environment,
                                                          const KOVQueryTokens& tokens);

  // Marks every scope entry, merges the types of the usable indexes into `commonType` (which stays
  // as it is when there is none) and checks the tokens against that. Raises 415 for an empty
  // scope, 427 for types that can't be searched together, and the errors of KOVSrchIndex and of
  // the tokens.
  virtual void complies2IndexType(KOVQZEnvironment& environment, const KOVQueryTokens& tokens,
                                  KOVIndexType& commonType);

 protected:
  KOVSearchScope& scope() const { return scope_; }
  const KOVQueryType& queryType() const { return queryType_; }
  const KOVThesSettings* thesaurus() const { return thesaurus_; }
  int mode() const { return mode_; }

 private:
  KOVSearchScope& scope_;
  KOVQueryType& queryType_;
  KOVThesSettings* thesaurus_;
  int mode_;
};

}  // namespace orn
