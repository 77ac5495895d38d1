// The engine interface at the end of a collection: the steps that complete the new generation.
#include "code/eheaders/access_record.h"
#include "code/eheaders/collection.h"
#include "code/headers/indexing/engine_interface.h"
#include "platform/os/file.h"

namespace orn {
namespace {

// The inserts by which an error tells the steps apart.
constexpr std::string_view kUnit = "koviusqd";
// Fixed numbers that go where the other checks pass __LINE__, so the insert for these steps stays
// the same when lines are added above them.
constexpr std::uint16_t kControlRecordStep = 103;
constexpr std::uint16_t kIdMapStep = 167;
constexpr std::uint16_t kRemovalStep = 185;

std::uint32_t documentsInPrimaryRange(const CommonWorkArea& area) {
  const KOVDBAR& access = *area.accessRecord;
  if (area.dbd.mode == BuildMode::NewIndex) return access.documentCount;
  // Document numbers count from zero, so the last number plus one is how many were given out. With
  // a last number of 99, 5 vacant and 10 deleted, 100 - 5 - 10 = 85 documents remain.
  const std::uint32_t numbers = lastOfSpan(access.highestPrimaryDocument) + 1;
  return numbers - area.cso.vacantPrimary - area.cso.deletedPrimary;
}

}  // namespace

void KOVIndexEngineInterface::endCollection(std::uint32_t& primaryDocuments,
                                            std::uint32_t& updateDocuments) try {
  // Clears failures noted before this call, so that raiseNamingFailedFile cannot blame a file from
  // earlier work.
  os::forgetFileFailures();
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "endCollection");
  Pavseqrb result;
  CommonWorkArea& area = *controlBlock().commonWorkArea;

  cancelOpenDocument();
  if (mode() == BuildMode::Update) writeDLO(result);
  area.dbd.highestDocument = documentNumber_;
  closeFiles();
  removals_.reset();
  table_->release(KovAllocationType::Step);

  endCollectionExit1(result, result);
  checkGCallRc(result, kUnit, __LINE__);
  endCollectionExit2(result, result);
  checkGCallRc(result, kUnit, __LINE__);
  indexDocumentIds(result, result);
  endCollectionExit3(result, result);
  checkGCallRc(result, kUnit, __LINE__);
  deleteDocuments(result, result);
  // The control record is updated only after the earlier checks have passed, since each failing
  // check abandons the run and raises.
  updateDoxControl(controlBlock(), result);
  checkGCallRc(result, kUnit, kControlRecordStep);
  endCollectionExit4(result, result);
  checkGCallRc(result, kUnit, __LINE__);

  // Both counts are taken before the sign-off, while the access record is still at hand. The
  // update range is whatever the total holds beyond the primary range.
  primaryDocuments = documentsInPrimaryRange(area);
  updateDocuments = area.accessRecord->documentCount - primaryDocuments;
  endCollectionExit5();
  signOffAndLeave();
} catch (const KOVException& error) {
  // Has to be called inside the handler, because it may pass the current exception on with a bare
  // throw.
  raiseNamingFailedFile(error);
}

// The caller passes one object for both parameters, so the check sees what biUp44 left in the
// result. With two different objects a failure of biUp44 would go unnoticed here. Step storage is
// released before the check, and so on failure too.
void KOVIndexEngineInterface::indexDocumentIds(Pavseqrb& result, Pavseqrb& check) {
  biUp44(context(), result);
  table_->release(KovAllocationType::Step);
  checkGCallRc(check, kUnit, kIdMapStep);
}

void KOVIndexEngineInterface::deleteDocuments(Pavseqrb& result, Pavseqrb& check) {
  biUp70(get_indexType(), context(), result);
  table_->release(KovAllocationType::Step);
  checkGCallRc(check, kUnit, kRemovalStep);
}

}  // namespace orn
