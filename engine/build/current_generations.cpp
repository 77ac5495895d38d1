// Reads the control records of the current DOX data sets.
#include "engine/build/current_generations.h"

#include "code/eheaders/free_span_records.h"

namespace orn {
namespace {

// Reads the control fields of PDOX and, when there is an update generation, of UDOX, and fails
// with the read reason if their figures contradict each other. The primary range reaches to the
// end of its last span, and the update numbers lie behind it.
DoxControl openDox(SystemCtlBlk& scb, DataSetName name, DoxReasons reasons) {
  DoxControl dox{name};
  openDataSet(scb, name, DataSetMode::Read, reasons.open);
  readControl(scb, name,
              {{control::kStamp, dox.stamp},
               {control::kDeletedPrimaryList, dox.deletedPrimary},
               {control::kDeletedUpdateList, dox.deletedUpdate},
               {control::kVacantList, dox.vacant},
               {control::kHighestDocument, dox.highestDocument},
               {control::kDocumentCount, dox.documents},
               {control::kDeletedCount, dox.deletedDocuments},
               {control::kSectionCount, dox.level}},
              reasons.read);
  return dox;
}

// Every number of the update range belongs to a live or a deleted document.
bool belongTogether(const DoxControl& primary, const DoxControl& update) {
  const std::uint32_t primaryEnd = lastOfSpan(primary.highestDocument);
  const std::uint64_t everGiven = std::uint64_t{update.documents} + update.deletedDocuments;
  // The first test keeps the unsigned subtraction from wrapping. If the update's highest number
  // lies 100 above primaryEnd, live and deleted documents must add up to at least 100; the sum may
  // be larger, as the counts can include the primary range.
  return update.highestDocument >= primaryEnd && update.highestDocument - primaryEnd <= everGiven;
}

}  // namespace

CurrentGenerations::CurrentGenerations(SystemCtlBlk& scb, DoxReasons primaryReasons,
                                       DoxReasons updateReasons)
    : primary(openDox(scb, "PDOX", primaryReasons)) {
  require(canAccountFor(scb, 'P', primary.highestDocument), primaryReasons.read);
  if (!hasUpdateGeneration(*scb.accessRecord)) return;
  update = openDox(scb, "UDOX", updateReasons);
  require(belongTogether(primary, *update), updateReasons.read);
  // Cannot wrap, because belongTogether has just held.
  const std::uint32_t updateNumbers = update->highestDocument - lastOfSpan(primary.highestDocument);
  require(canAccountFor(scb, 'U', updateNumbers), updateReasons.read);
}

std::uint32_t CurrentGenerations::highestNumber() const {
  // Without an update the numbering goes on behind the primary's last span, so numbers left over
  // in that span are not given out.
  return update ? update->highestDocument : lastOfSpan(primary.highestDocument);
}

IndexStamp CurrentGenerations::stampToFollow(const IndexStamp& proposed) const {
  const IndexStamp latest = std::max(primary.stamp, newest().stamp);
  // An equal stamp is not late enough and is replaced too.
  return proposed > latest ? proposed : stampAfter(latest);
}

}  // namespace orn
