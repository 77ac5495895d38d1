// A search: what is asked for, and what comes back.
#pragma once

#include <optional>

#include "code/headers/admin/settings.h"
#include "programs/client/api/client.h"
#include "programs/client/query/query_syntax.h"

namespace orn {

struct SearchTarget {
  std::string index;
  // Only these documents, or only these groups of them; none for the whole index.
  std::vector<std::string> ids;
  bool idsAreGroups = false;
};

// How every term of a search is matched.
struct Matching {
  bool exact = false;
  bool inflect = false;
  bool matchCase = false;
  bool soundex = false;
  std::string thesaurus;  // its name; empty for none
  std::uint16_t thesaurusDepth = 1;
  std::optional<Item> proximity;      // SameDocument, SameParagraph or SameSentence
  std::vector<std::string> sections;  // for the terms that name none themselves
  bool outsideSections = false;       // they are sought outside those sections instead
};

struct Search {
  std::vector<SearchTarget> targets;
  // The first index says how all are searched.
  KOVIndexType indexType = kDefaultIndexType;
  KOVEnumLanguage language = kEnglish;
  std::string model;

  // One of the two, or both: the free text then ranks what the criteria select.
  std::optional<QueryNode> criteria;
  std::string freeText;
  Matching matching;

  bool ranked = true;
  std::uint16_t lowestValue = 0;
  std::uint16_t mostHits = 0;  // from each index; 0 for all
  bool interactive = false;    // the server hands the connection to the index module
};

struct SearchHit {
  std::string id;
  std::uint32_t value = 0;
};

struct SearchAnswer {
  std::string index;
  std::optional<Error> refusal;  // why the index could not be searched
  std::uint32_t matches = 0;
  std::vector<SearchHit> hits;
};

// One answer for each target. Throws QueryError for criteria that a request cannot express.
std::vector<SearchAnswer> runSearch(Client& client, const Search& search);

}  // namespace orn
