// The engine interface's sequence of a reorganisation.
#include "code/eheaders/access_record.h"
#include "code/headers/indexing/engine_interface.h"
#include "platform/os/file.h"
#include "platform/services/scope_guard.h"

namespace orn {
namespace {

constexpr std::size_t kReorgParametersSize = 140;

}  // namespace

// The counts are set only near the end of the sequence, so after an exception they may still hold
// what the caller put there.
void KOVIndexEngineInterface::reorg(std::uint32_t& documents, std::uint32_t& updateDocuments) try {
  os::forgetFileFailures();
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "reorg");
  signOnAndAccess({KOVAccessMode::kReorganisation});
  reorgSequencer(documents, updateDocuments);
  signOffAndLeave();
  reorgEndExit();
} catch (const KOVException& error) {
  raiseNamingFailedFile(error);
}

void KOVIndexEngineInterface::reorgSequencer(std::uint32_t& documents,
                                             std::uint32_t& updateDocuments) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "reorgSequencer");
  // Has to come before the pools are opened: it creates the abend block in which openReorgPools
  // marks each open pool.
  prepareReorganisation();
  openReorgPools();

  ReasonId reason;
  ReorgCounts counts;
  Sdmibuff session;
  // Runs ahead of the control object because that object is built from the session and the counts
  // passed here.
  reorgDlu(counts, session, reason, *table_);

  Pavrcpo control(controlBlock(), session, counts);
  reorgControl_ = &control;
  // The member points to a local object, so it must be cleared on every way out, exceptions
  // included. The renumbering loaded through that object goes with it, and the next reorganisation
  // loads its own.
  const ScopeExit forgetControl([this] {
    reorgControl_ = nullptr;
    renumbering_.reset();
  });

  reorgExit1(control, reason, *table_);
  // A set reason counts as a failure even when the check exit returns 0, so a reason left by
  // reorgExit1 is caught here too.
  if (reorgCheckExit(control, reason) != 0 || reason.isSet()) raiseReason(reason);
  table_->release(KovAllocationType::Step);
  reorgDocLadn(control, reason, *table_);
  reorgLadnDoc(control, reason, *table_);

  Pavseqrb result;
  reorgExit2(result, result, *table_);
  // The third exit runs only if the second went well, so the reason raised below belongs to the
  // first of them that failed.
  if (result.returnCode == 0) reorgExit3(result, result, *table_);
  if (result.returnCode != 0) raiseReason(result.reason);

  documents = counts.documents;
  updateDocuments = 0;
  // If a step above raises, this is not reached and the pools keep their open marks, by which
  // abendExit finds the ones to close.
  closeReorgPools();
}

void KOVIndexEngineInterface::prepareReorganisation() {
  setAbendAndAllocTable();
  SystemCtlBlk& scb = controlBlock();
  scb.reorgParameters = table_->take(kReorgParametersSize, KovAllocationType::Run);
  if (scb.reorgParameters.empty()) raise(Error::ReorgStorage);
  if (Pavseqrb result; allocReorgCWA(context(), result) != kReorgInitialised) {
    raiseReason(result.reason);
  }

  KOVDBAR& access = *scb.accessRecord;
  g_pack_timestamp(access.primaryStamp);
  scb.commonWorkArea->dbd.mode = BuildMode::Reorganisation;
  // The new generation is written beside the current one: 'A' leads to 'B', and anything else to
  // 'A'.
  scb.commonWorkArea->dbd.targetGeneration = access.primaryGeneration == 'A' ? 'B' : 'A';
}

void KOVIndexEngineInterface::openReorgPools() {
  for (std::size_t pool = 0; pool < kReorgPools.size(); ++pool) {
    if (!sdmopen(controlBlock(), kReorgPools[pool]).ok()) {
      raise(Error::SessionPool, kReorgPools[pool]);
    }
    // Marked only after a successful open. If pool 1 cannot be opened, this loop has marked pool 0
    // alone, and abendExit will not close a pool that never opened.
    abendBlock_->poolIsOpen[pool] = true;
  }
}

void KOVIndexEngineInterface::closeReorgPools() {
  for (std::size_t pool = 0; pool < kReorgPools.size(); ++pool) {
    // The mark is cleared before the close, so a pool whose close fails is not closed a second
    // time by abendExit.
    const bool wasOpen = std::exchange(abendBlock_->poolIsOpen[pool], false);
    if (wasOpen && !sdmclose(controlBlock(), kReorgPools[pool]).ok()) {
      raise(Error::SessionPool, kReorgPools[pool]);
    }
  }
}

// Loads the renumbering at the first call and returns the kept one afterwards. The reference is
// good only until reorgSequencer ends, when its guard resets the member.
const Renumbering& KOVIndexEngineInterface::renumbering() {
  if (renumbering_) return *renumbering_;
  if (reorgControl_ == nullptr) raise(Error::Internal, "no reorganisation is running");

  // Loaded into a local first, so a failed load leaves the member empty and a later call tries
  // again.
  Renumbering loaded;
  if (ReasonId reason; loaded.load(get_indexType(), *reorgControl_, reason) != 0) {
    raiseReason(reason, reorgControl_->failure);
  }
  return renumbering_.emplace(std::move(loaded));
}

void KOVIndexEngineInterface::reorgDlu(ReorgCounts& counts, Sdmibuff& session, ReasonId& reason,
                                       Pavalct& table) {
  if (reorgDox(get_indexType(), controlBlock(), counts, session, reason) != 0) raiseReason(reason);
  table.release(KovAllocationType::Step);
}

void KOVIndexEngineInterface::reorgDocLadn(Pavrcpo& control, ReasonId& reason, Pavalct& table) {
  // Here the control object may name what failed; raiseReason leaves that insert out when it is
  // empty.
  if (reorgDixDex(get_indexType(), control, reason) != 0) raiseReason(reason, control.failure);
  table.release(KovAllocationType::Step);
}

void KOVIndexEngineInterface::reorgLadnDoc(Pavrcpo& control, ReasonId& reason, Pavalct& table) {
  if (reorgPutDex(control, reason) != 0) raiseReason(reason);
  table.release(KovAllocationType::Step);
}

}  // namespace orn
