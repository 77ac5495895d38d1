// Adds to an index's queue of document requests.
#pragma once

#include "code/headers/indexing/did_list.h"

namespace orn {

class KOVQueueCtr;

// Starts the controller, which is the queue's lock; appends the list as one closed batch; records
// the new size and stops the controller. After a failure the controller is cancelled.
void appendToQueue(KOVQueueCtr& controller, const KOVLocation& dataDirectory,
                   const KOVLocation& workDirectory, const KOVDIDSequence& list);

}  // namespace orn
