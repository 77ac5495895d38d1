// The engine's routines at the start and at the end of a collection of documents.
//
// Each returns 0 or leaves a reason in `result`, and has closed all data sets either way. None of
// them changes a current generation.
#pragma once

#include "code/eheaders/common_work_area.h"
#include "code/eheaders/time_stamp.h"
#include "code/headers/admin/index_types.h"

namespace orn {

// Starts an update: puts the stamps, the level and the highest document numbers of the current
// generations into the access record and the work area. The new generation is stamped `now`, or
// later where that is needed to follow them. Fails with kCollectionFailed and "BIS02" to "BIS04".
std::uint32_t readDoxControl(SystemCtlBlk& scb, const IndexStamp& now, Pavseqrb& result);

// Writes both id maps of the target generation: those of the current update generation, and the
// documents in "ornexin", which it erases. Of several documents with one key the last stays, and
// the others are added to "orndlo1". Fails with "UP401" to "UP415".
std::uint32_t biUp44(const CollectionContext& context, Pavseqrb& result);

// Writes the target generation's lists of deleted documents and of vacant numbers, from the current
// lists and the files "orndlo1" and "orndln1", and counts them in the work area. It creates the
// target DOX of an n-gram index, and appends to that of any other. Fails with "UP101" to "UP103",
// "UP211" or "UP701" to "UP711", and ends abnormally with "UP703" or "UP713" to "UP718".
std::uint32_t biUp70(KOVIndexType type, const CollectionContext& context, Pavseqrb& result);

// Ends a collection: puts the highest number and the counts into the target DOX's control record,
// and the number of live documents into the access record. Fails like `readDoxControl`.
std::uint32_t updateDoxControl(SystemCtlBlk& scb, Pavseqrb& result);

}  // namespace orn
