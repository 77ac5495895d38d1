// The engine's steps of a reorganisation, which folds the update generation into a new primary one.
//
// Each returns 0, or another code with `reason` set, and has closed all data sets either way. None
// of them changes a current generation.
#pragma once

#include "code/eheaders/build_result.h"
#include "code/eheaders/free_span_records.h"
#include "code/eheaders/record_sort.h"
#include "code/headers/admin/index_types.h"

namespace orn {

// What `reorgDox` has decided.
struct ReorgCounts {
  std::uint32_t emptiedUpdateSpans = 0;  // leading update spans that moving has left empty
  std::uint32_t lastMovedDocument = 0;   // its old number; 0 when none was moved
  std::uint32_t documents = 0;           // live ones
};

// The control block of the steps that follow `reorgDox`.
struct Pavrcpo {
  Pavrcpo(SystemCtlBlk& scb, Sdmibuff& session, const ReorgCounts& counts)
      : scb(scb), session(session), counts(counts) {}

  std::string_view eyeCatcher = "KOVRCPO ";
  SystemCtlBlk& scb;
  Sdmibuff& session;
  ReorgCounts counts;
  RecordSortPtr sort;  // from `reorgDixDex` to `reorgPutDex`
  // Set beside the reason by a step whose reason id stands for more than one failure, to say which.
  std::string_view failure;
};

// Decides the new numbering (see renumbering.h), leaves the old free numbers as session records,
// and creates the new DOX with its list of free numbers and its control record. It moves the access
// record's primary stamp on where that is needed to follow the current generations, and sets its
// highest document numbers to theirs. Fails with "RI101" to "RI115".
std::uint32_t reorgDox(KOVIndexType type, SystemCtlBlk& scb, ReorgCounts& counts, Sdmibuff& session,
                       ReasonId& reason);

// Writes the new DIX, and puts its entries into the sort. Fails with "RI601" to "RI615".
std::uint32_t reorgDixDex(KOVIndexType type, Pavrcpo& control, ReasonId& reason);

// Writes the new DEX from the sort, and ends that. Fails with "RI701" to "RI713".
std::uint32_t reorgPutDex(Pavrcpo& control, ReasonId& reason);

}  // namespace orn
