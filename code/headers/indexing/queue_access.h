// Adds to an index's queue of document requests.
#pragma once

#include "code/headers/indexing/did_list.h"

namespace orn {

class KOVQueueCtr;

// Starts the controller, which is the queue's lock; appends the list as one closed batch; records
// the new size and stops the controller. After a failure the controller is cancelled.
void appendToQueue(KOVQueueCtr& controller, const KOVLocation& dataDirectory,
                   const KOVLocation& workDirectory, const KOVDIDSequence& list);

// The requests in the closed batches of the queue file, once what a writer that died left is put
// right. The caller holds the queue's mutex. A missing file is made, with a count of 0.
std::uint32_t countQueuedRequests(const KOVLocation& dataDirectory,
                                  const KOVLocation& workDirectory);

}  // namespace orn
