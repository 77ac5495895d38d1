// orn against itself: with more documents, with small changes, and with more going on.
#pragma once

#include "bench/corpus.h"
#include "bench/session.h"

namespace orn::bench {

// The corpus has ten copies.
void measureScaling(Session& session, const Corpus& corpus);

}  // namespace orn::bench
