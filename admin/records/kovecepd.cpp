// The catalog entry proxy: the handle on one catalogued index.
#include "code/headers/admin/auto_controller.h"
#include "code/headers/admin/clean_controller.h"
#include "code/headers/admin/clear_controller.h"
#include "code/headers/admin/element_handler.h"
#include "code/headers/admin/entry_proxy.h"
#include "code/headers/admin/index_catalog.h"
#include "code/headers/admin/periodic_controllers.h"
#include "code/headers/admin/queue_controller.h"
#include "code/headers/admin/reorg_controller.h"
#include "code/headers/admin/search_controller.h"
#include "code/headers/admin/update_controller.h"

namespace orn {
namespace {

// For a destructor that must go on. Whoever raised the error has logged it.
template <typename Step>
void despiteFailure(Step step) {
  // Only what derives from std::exception stops here. Anything else would leave the destructor,
  // which is noexcept by default, and end the process.
  try {
    step();
  } catch (const std::exception&) {
  }
}

}  // namespace

// The proxy owns the handler from here on, and every controller it makes later works on a
// reference to that same handler. Nothing is accessed yet; that happens in the first method that
// needs the record or the semaphores.
KOVIndexCatalogEntryProxy::KOVIndexCatalogEntryProxy(KOVQZEnvironment& environment,
                                                     KOVIndexCatalog& catalog,
                                                     std::unique_ptr<KOVAtElementHandler> handler,
                                                     KOVShMtEntry& masterEntry,
                                                     KOV_PID_PROCESS_TYPE processType) noexcept
    : environment_(environment),
      catalog_(catalog),
      masterEntry_(masterEntry),
      processType_(processType),
      handler_(std::move(handler)) {}

// The semaphores go first: once the use has ended, the slot may be another index's.
KOVIndexCatalogEntryProxy::~KOVIndexCatalogEntryProxy() {
  // Each step has a guard of its own, so a detach that fails still lets the use end in the
  // catalog.
  despiteFailure([this] { handler_->detach(); });
  // The count covers the background proxies that were prepared here and not released. After two
  // preparations and one release, endUse() is told 1.
  despiteFailure([this] { catalog_.endUse(position_, processType_, reservations_); });
}

// Runs access() on every call, not just on the first, so an error it raises comes before the
// caller touches the record. Methods that must do without that go to handler_ directly.
KOVAtElementHandler& KOVIndexCatalogEntryProxy::attached() {
  handler_->access();
  return *handler_;
}

const KOVIndexID& KOVIndexCatalogEntryProxy::get_indexID() const { return handler_->get_indexID(); }

// The paths come from the master entry and not from the index's own record, so neither getter runs
// access().
const KOVLocation& KOVIndexCatalogEntryProxy::get_dataPath() const {
  return masterEntry_.get_dataPath();
}

const KOVLocation& KOVIndexCatalogEntryProxy::get_workPath() const {
  return masterEntry_.get_workPath();
}

// Relies on raise() not returning: no break or value follows it. An instance that is stopping is
// reported as an error and not as a state, and so is any value that is not listed.
IndexState KOVIndexCatalogEntryProxy::status() const {
  switch (masterEntry_.get_indexStatus()) {
    case KOVACTIVE:
      return IndexState::Active;
    case KOVQUERIES_YES:
      return IndexState::QueriesOnly;
    case KOVSUSPENDED:
      return IndexState::Suspended;
    case KOVSTOPPING:
      raise(Error::InstanceStopping);
    default:
      raise(Error::IndexStateUnknown);
  }
}

// Compares the raw status instead of calling status(), so that it answers false, and does not
// raise, while the instance is stopping.
bool KOVIndexCatalogEntryProxy::isSuspended() const {
  return masterEntry_.get_indexStatus() == KOVSUSPENDED;
}

void KOVIndexCatalogEntryProxy::suspendReadOnly() { catalog_.suspendReadOnly(masterEntry_); }
void KOVIndexCatalogEntryProxy::suspend() { catalog_.suspendAll(masterEntry_); }
// The mark is kept before the catalog suspends anything, so endOwnSuspension() can name this very
// suspension. A second call replaces the mark of the first.
void KOVIndexCatalogEntryProxy::suspendUntilDone() {
  ownSuspension_ = catalog_.newSuspensionMark();
  catalog_.suspendUntilDone(masterEntry_, ownSuspension_);
}

void KOVIndexCatalogEntryProxy::endOwnSuspension() {
  catalog_.endOwnSuspension(masterEntry_, ownSuspension_);
}

// Unlike endOwnSuspension(), this passes no mark.
void KOVIndexCatalogEntryProxy::resume() { catalog_.resume(masterEntry_); }

void KOVIndexCatalogEntryProxy::prepareBackgroundProxy() {
  catalog_.prepareBackgroundProxy(get_indexID());
  // Counted only after the catalog has returned, so a preparation that raised an error is not owed
  // a release.
  ++reservations_;
}

void KOVIndexCatalogEntryProxy::releaseBackgroundProxy() {
  // Without a reservation of its own the proxy leaves the catalog alone; the count also never
  // wraps below zero.
  if (reservations_ == 0) return;
  // The count drops only after the release. If this raises, the reservation stays counted and the
  // destructor still reports it.
  catalog_.releaseBackgroundProxy(get_indexID());
  --reservations_;
}

// The admin record

void KOVIndexCatalogEntryProxy::describe(KOVAtIndexInfo& record, KOVIndexInfo& index,
                                         KOVLibraryInfo& library) {
  // A suspended index must be describable too, so this does not go through attached().
  handler_->accessEvenIfSuspended();
  KOVLockGuard element(*handler_, kPropagate);
  // The corrections that follow are made in the caller's record. There is no begin() or commit(),
  // so describing an index stores nothing.
  record = handler_->get_committedInfo();
  // Nothing of a suspended index is repaired, but what is shown is what runs. A mark without its
  // mutex is what a run that failed or died left.
  handler_->showEndedRuns(record);
  KOVAtCtr& queue = record.record(IndexFunction::Queue);
  // Both signs are needed: a mark whose mutex is in use belongs to a live run and stays in the
  // record.
  if (queue.isInProcess() && !handler_->get_semHandler().isRunning(KOV_AT_MUTEX_QUEUE)) {
    queue.clearInProcess();
  }
  // Filled last, from the corrected record, so that all three results agree.
  fillFrom(record, index);
  fillFrom(record, library);
}

void KOVIndexCatalogEntryProxy::get_info(KOVAtIndexInfo& info) {
  // attached() is evaluated before the guard is built, so access() comes before the lock. The
  // record is assigned under the lock, and the caller can read it after the lock is gone.
  KOVLockGuard element(attached(), kPropagate);
  info = handler_->get_committedInfo();
}

// The strategy edits the working record between begin() and commit(). When it answers false there
// is no commit, and readers of the committed record see no change.
void KOVIndexCatalogEntryProxy::set_info(KOVPrxSetInfoStrategy& strategy) {
  KOVLockGuard element(attached(), kPropagate);
  handler_->begin();
  if (strategy.apply(handler_->get_workingInfo())) handler_->commit();
}

void KOVIndexCatalogEntryProxy::get_documentCounts(std::uint32_t& primary,
                                                   std::uint32_t& secondary) {
  // One access() serves both counts, so they are taken from the same record object.
  const KOVAtIndexInfo& info = attached().get_committedInfo();
  primary = info.get_primaryDocCount();
  secondary = info.get_secondaryDocCount();
}

KOVIndexType KOVIndexCatalogEntryProxy::get_indexType() {
  return attached().get_committedInfo().get_indexType();
}

std::uint16_t KOVIndexCatalogEntryProxy::get_indexFlags() {
  return attached().get_committedInfo().get_indexFlags();
}

bool KOVIndexCatalogEntryProxy::testIndexFlag(int bit) {
  // The cast comes before the remainder, so the shift stays within 0 to 31 even for a negative
  // bit: 33 tests bit 1, and -1 becomes 31. The flags have 16 bits, so 16 to 31 always give false.
  return (get_indexFlags() & (1U << (static_cast<unsigned>(bit) % 32))) != 0;
}

Ccsid KOVIndexCatalogEntryProxy::get_ccsid() { return attached().get_committedInfo().get_ccsid(); }

KOVLibraryService KOVIndexCatalogEntryProxy::get_serverLS() {
  return attached().get_committedInfo().get_serverLS();
}

KOVLibraryService KOVIndexCatalogEntryProxy::get_clientLS() {
  return attached().get_committedInfo().get_clientLS();
}

void KOVIndexCatalogEntryProxy::get_libraryInfo(KOVLibraryInfo& library) {
  fillFrom(attached().get_committedInfo(), library);
}

void KOVIndexCatalogEntryProxy::fillIndexInfo(KOVIndexInfo& index) {
  fillFrom(attached().get_committedInfo(), index);
}

// Needs two sources: the ID is in the master entry, the services are in the record. The record is
// a parameter so that describe() can pass its corrected one where the public getters pass the
// committed one.
void KOVIndexCatalogEntryProxy::fillFrom(const KOVAtIndexInfo& record,
                                         KOVLibraryInfo& library) const {
  library.set_id(masterEntry_.get_libraryID());
  library.set_serverLS(record.get_serverLS());
  library.set_clientLS(record.get_clientLS());
}

void KOVIndexCatalogEntryProxy::fillFrom(const KOVAtIndexInfo& record, KOVIndexInfo& index) const {
  index.set_indexID(get_indexID());
  index.set_dataPath(get_dataPath());
  index.set_workPath(get_workPath());
  index.set_title(masterEntry_.get_title());
  index.set_description(masterEntry_.get_description());
  index.set_indexType(record.get_indexType());
  index.set_indexFlags(record.get_indexFlags());
  index.set_ccsid(record.get_ccsid());
}

// The controllers

template <typename Controller, typename... More>
Controller& KOVIndexCatalogEntryProxy::controller(std::unique_ptr<Controller>& made,
                                                  More&... more) {
  // Comes before the test below, so access() also runs when the controller has long been made.
  KOVAtElementHandler& handler = attached();
  // Made on the first request and then kept, so callers share one object. The further arguments
  // count only on that first request.
  if (!made) made = std::make_unique<Controller>(environment_, handler, more...);
  return *made;
}

KOVUpdateCtr& KOVIndexCatalogEntryProxy::get_updateController() { return controller(update_); }
KOVSearchCtr& KOVIndexCatalogEntryProxy::get_searchController() { return controller(search_); }
KOVCleanCtr& KOVIndexCatalogEntryProxy::get_cleanController() { return controller(clean_); }
KOVClearCtr& KOVIndexCatalogEntryProxy::get_clearController() { return controller(clear_); }

KOVReorgCtr& KOVIndexCatalogEntryProxy::get_reorgController() {
  // The argument is evaluated first, so the update controller exists before the one that is built
  // on it. Reorganization and queue both get the same update controller.
  return controller(reorg_, get_updateController());
}

KOVQueueCtr& KOVIndexCatalogEntryProxy::get_queueController() {
  return controller(queue_, get_updateController());
}

KOVPCleanCtr& KOVIndexCatalogEntryProxy::get_pCleanController() {
  return controller(periodicClean_);
}

KOVPReorgCtr& KOVIndexCatalogEntryProxy::get_pReorgController() {
  return controller(periodicReorg_);
}

KOVPUpdateCtr& KOVIndexCatalogEntryProxy::get_pUpdateController() {
  return controller(periodicUpdate_);
}

KOVPUpdateGIDCtr& KOVIndexCatalogEntryProxy::get_pGIDUpdateController() {
  return controller(periodicUpdateGID_);
}

KOVAutoCtr& KOVIndexCatalogEntryProxy::get_autoMachineController() {
  return controller(autoMachine_);
}

// Every other controller's repair is the handler's or nothing, so one call does for them all.
void KOVIndexCatalogEntryProxy::repairAll() {
  attached().repair();
  get_queueController().repair();
}

// The start handshake

void KOVIndexCatalogEntryProxy::resetProc() {
  // Reset, wait and post all work on this one event. The reset belongs before the start, or a post
  // left from an earlier start could end the wait too soon.
  attached().get_semHandler().reset2Proc(KOV_AT_EVENT_PROCESS);
}

void KOVIndexCatalogEntryProxy::waitProc() {
  attached().get_semHandler().wait2Proc(KOV_AT_EVENT_PROCESS);
}

void KOVIndexCatalogEntryProxy::releaseProc() {
  attached().get_semHandler().post2proc(KOV_AT_EVENT_PROCESS);
}

void KOVIndexCatalogEntryProxy::releaseProcOnceRunning() {
  // The start must be answered for a suspended index as well. Nothing is posted here; the handler
  // is told to keep the starter waiting.
  handler_->accessEvenIfSuspended();
  handler_->keepStarterWaiting();
}

void KOVIndexCatalogEntryProxy::abandonProc() {
  // Giving up must not attach a handler that has nothing open.
  if (!handler_->isAttached()) return;
  KOVAtElementSemHandler& semaphores = handler_->get_semHandler();
  // The mutex may be another thread's or already free, so it is unlocked only if this thread holds
  // it. That makes a second call harmless.
  if (semaphores.mutex(KOV_AT_MUTEX_PROCESS).isHeldByThisThread()) {
    semaphores.unlock(KOV_AT_MUTEX_PROCESS);
  }
}

// The document error table

void KOVIndexCatalogEntryProxy::lockMessages() {
  attached().get_semHandler().lock(KOV_AT_MUTEX_MESSAGES);
}

void KOVIndexCatalogEntryProxy::unlockMessages() {
  // Attaching anew, as attached() may do, could not give back a mutex taken earlier, so a detached
  // handler is an error here.
  if (!handler_->isAttached()) raise(Error::MessagesMutex, os::kNotOpen);
  handler_->get_semHandler().unlock(KOV_AT_MUTEX_MESSAGES);
}

void KOVIndexCatalogEntryProxy::set_docErrorCount(std::uint32_t count) {
  // A handler that is attached is used as it is, without the access() that attached() would run
  // once more.
  if (!handler_->isAttached()) handler_->access();
  KOVLockGuard element(*handler_, kPropagate);
  handler_->begin();
  handler_->get_workingInfo().set_docErrorCount(count);
  handler_->commit();
}

}  // namespace orn
