// The DOX control fields at the start and at the end of a collection.
#include "code/eheaders/collection.h"
#include "engine/build/current_generations.h"

namespace orn {
namespace {

constexpr ReasonId kOpenFailed = "BIS02";
constexpr ReasonId kControlFailed = "BIS03";
constexpr ReasonId kCloseFailed = "BIS04";

std::uint32_t report(const std::optional<StepFailure>& failure, Pavseqrb& result) {
  if (!failure) return 0;
  result.fail(failure->reason);
  return kCollectionFailed;
}

void takeOverCurrentGenerations(SystemCtlBlk& scb, const IndexStamp& now) {
  constexpr DoxReasons kReasons{kOpenFailed, kControlFailed};
  const CurrentGenerations current(scb, kReasons, kReasons);

  KOVDBAR& access = *scb.accessRecord;
  access.highestPrimaryDocument = current.primary.highestDocument;
  access.primaryStamp = current.primary.stamp;
  access.highestUpdateDocument = current.highestNumber();
  access.updateStamp = current.stampToFollow(now);
  access.sectionCount = current.newest().level;
  scb.commonWorkArea->dbd.highestDocument = current.highestNumber();
}

void writeCounts(SystemCtlBlk& scb) {
  const DbdArea& dbd = scb.commonWorkArea->dbd;
  const CsoArea& cso = scb.commonWorkArea->cso;
  const DataSetName target(dbd.targetGeneration, "DOX");
  openDataSet(scb, target, DataSetMode::Update, kOpenFailed);
  readControl(scb, target, {}, kControlFailed);

  // In a new index every number from 1 to the highest was given to a document. In an update the
  // primary range counts whole, from 0 on, and its vacant numbers are known.
  const std::uint32_t given = dbd.mode == BuildMode::NewIndex
                                  ? dbd.highestDocument
                                  : dbd.highestDocument + 1 - cso.vacantPrimary;
  const std::uint32_t deleted = cso.deletedPrimary + cso.deletedUpdate;

  KOVDBAR& access = *scb.accessRecord;
  access.documentCount = given - deleted;
  updateControl(scb, target,
                {{control::kSectionCount, access.sectionCount},
                 {control::kHighestDocument, dbd.highestDocument},
                 {control::kDocumentCount, access.documentCount},
                 {control::kDeletedCount, deleted}},
                kControlFailed);
}

}  // namespace

std::uint32_t readDoxControl(SystemCtlBlk& scb, const IndexStamp& now, Pavseqrb& result) {
  return report(runStep(scb, kCloseFailed, [&] { takeOverCurrentGenerations(scb, now); }), result);
}

std::uint32_t updateDoxControl(SystemCtlBlk& scb, Pavseqrb& result) {
  return report(runStep(scb, kCloseFailed, [&] { writeCounts(scb); }), result);
}

}  // namespace orn
