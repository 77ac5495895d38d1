// What the runs of the engine interface share: their storage, and their end after a failure.
#include "code/headers/indexing/engine_interface.h"

#include <algorithm>
#include <cstdio>

#include "code/eheaders/access_record.h"
#include "platform/os/file.h"
#include "platform/services/file_stream.h"

namespace orn {

KOVIndexEngineInterface::KOVIndexEngineInterface() = default;

KOVIndexEngineInterface::KOVIndexEngineInterface(const KOVIndexEngineInterface& other)
    : KOVEngine(other) {}

KOVIndexEngineInterface::~KOVIndexEngineInterface() { abandonRun(); }

SystemCtlBlk& KOVIndexEngineInterface::init(KOVActiveDB primary, KOVActiveDB update,
                                            KOVIndexType type, const KOVIndexID& id,
                                            std::uint16_t number, KOVDocumentModel* model) {
  abandonRun();
  return KOVEngine::init(primary, update, type, id, number, model);
}

void KOVIndexEngineInterface::setAbendAndAllocTable() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "setAbendAndAllocTable");
  releaseRun();
  table_.emplace(controlBlock());
  abendBlock_ = table_->make<AbendBlock>(KovAllocationType::Run);
  if (abendBlock_ == nullptr) raise(Error::CollectionStorage);
  abendHandler().registerExit([this] { abendExit(); });
}

void KOVIndexEngineInterface::abendExit() {
  SystemCtlBlk& scb = controlBlock();
  for (std::size_t pool = 0; abendBlock_ != nullptr && pool < kReorgPools.size(); ++pool) {
    if (std::exchange(abendBlock_->poolIsOpen[pool], false)) sdmclose(scb, kReorgPools[pool]);
  }
  std::uint8_t rc = kRcDone;
  if (scb.accessRecord != nullptr) dsaclose(scb, rc);
}

void KOVIndexEngineInterface::abandonRun() noexcept {
  indexedFile_.reset();
  cancelledFile_.reset();
  removedFile_.reset();

  // The failure that ended the run is the one to report, so further ones are dropped.
  if (controlBlock().session != nullptr) {
    try {
      abendExit();
    } catch (const std::exception&) {
    }
    try {
      signOffAndLeave();
    } catch (const std::exception&) {
    }
  }
  releaseRun();
}

void KOVIndexEngineInterface::releaseRun() {
  abendHandler().registerExit({});
  abendBlock_ = nullptr;
  documentIsOpen_ = false;
  removals_.reset();
  renumbering_.reset();
  controlBlock().commonWorkArea = nullptr;
  controlBlock().reorgParameters = {};
  table_.reset();
}

void KOVIndexEngineInterface::raiseReason(ReasonId reason, std::string_view failure) {
  const Error error = reasexc::getExcID(reason.view());
  if (failure.empty()) raise(error, reason);
  raise(error, reason, failure);
}

void KOVIndexEngineInterface::raiseNamingFailedFile(const KOVException& error) {
  const std::optional<os::FailedFileOperation> failure = os::firstFileFailure();
  if (!failure || error.code() == Error::FileRead || error.code() == Error::FileWrite) throw;
  std::vector<std::string> inserts = error.inserts();
  if (std::ranges::find(inserts, failure->path) == inserts.end()) inserts.push_back(failure->path);
  inserts.push_back(os::errorText(failure->error));
  // Told now, and so forgotten: a door that called this one, as startDocument calls
  // removeDocument, passes the error on as it is.
  os::forgetFileFailures();
  KOVException(error.code(), std::move(inserts), error.location()).logAndThrow();
}

void KOVIndexEngineInterface::checkGCallRc(const Pavseqrb& result, std::string_view file,
                                           std::uint16_t line) {
  // What failed in a step that went well was no failure of the next one.
  if (result.returnCode == 0) return os::forgetFileFailures();
  const Error error = reasexc::getExcID(result.reason.view());
  std::array<char, 6> lineText{};
  std::snprintf(lineText.data(), lineText.size(), "%5d", line);
  abandonRun();
  raise(error, file, lineText.data());
}

}  // namespace orn
