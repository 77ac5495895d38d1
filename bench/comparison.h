// orn, FTS5 and Xapian side by side.
#pragma once

#include "bench/corpus.h"
#include "bench/session.h"

namespace orn::bench {

// Adds the rows for indexing time, size and the four kinds of query. Throws when orn's answers are
// not plausible beside the others'.
void compareEngines(Session& session, const Corpus& corpus, bool mustOutrunXapian);

}  // namespace orn::bench
