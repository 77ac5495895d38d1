// find_in_index INSTANCE INDEX QUERY: prints the ids of the documents that match.
#include <cstdio>

#include "programs/client/query/search.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  orn::Client client{orn::KOVLocation(argv[1])};
  const orn::Search search{.targets = {{argv[2]}}, .criteria = orn::parseQuery(argv[3])};
  for (const orn::SearchAnswer& answer : orn::runSearch(client, search)) {
    for (const orn::SearchHit& hit : answer.hits) std::puts(hit.id.c_str());
  }
}
