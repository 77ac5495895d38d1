// The index object: what the commands do to an index, and the keeping of document statuses.
#include "code/headers/indexing/index_interface.h"

#include "code/headers/admin/environment.h"
#include "code/headers/admin/exclusive_controller.h"
#include "code/headers/admin/function_process.h"
#include "code/headers/admin/index_catalog.h"
#include "code/headers/admin/index_info.h"
#include "code/headers/admin/update_controller.h"
#include "code/headers/indexing/document_status.h"
#include "code/headers/indexing/engine_interface.h"
#include "code/headers/indexing/index_factory.h"
#include "code/headers/indexing/index_file_service.h"
#include "code/headers/indexing/queue_access.h"
#include "indexing/function_support.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

// The flag that a status exit is called with.
constexpr int kCommittedStatuses = 1;

template <typename Process>
void startInBackground(const KOVSrchIndex& index) {
  Process process(*index.get_QZE(), *index.get_pCEP());
  process.init();
  process.start();
}

bool tellsOfDamagedAdminFile(Error error) {
  return error == Error::FileOpen || error == Error::FileRead || error == Error::FileWrite ||
         error == Error::AdminFileHeader || error == Error::UnknownIndexType;
}

// Only the admin file knows the type of an index. When that is lost, the index must still be able
// to go, and its data sets have the same names whatever its type.
std::unique_ptr<KOVIndexFileService> fileServiceForDeleting(KOVQZEnvironment& environment,
                                                            const KOVIndexID& id) try {
  return KOVIndexFactory::getIndexFileService(environment, id);
} catch (const KOVException& error) {
  if (!tellsOfDamagedAdminFile(error.code())) throw;
  std::int32_t rc = 0;
  const auto index = environment.get_catalog().get_entry(id, rc, KOV_FOREGROUND);
  if (!index) throw;
  KOVIndexInfo info(id);
  info.set_indexType(kDefaultIndexType);
  info.set_dataPath(index->get_dataPath());
  info.set_workPath(index->get_workPath());
  return KOVIndexFactory::getIndexFileService(environment, info);
}

}  // namespace

KOVIndexInterface::KOVIndexInterface(KOVQZEnvironment& environment, const KOVIndexID& id,
                                     KOV_PROCESS_TYPE type,
                                     std::unique_ptr<KOVIndexEngineInterface> engine)
    : KOVSrchIndex(environment, id, type), engine_(std::move(engine)) {}

KOVIndexInterface::~KOVIndexInterface() = default;

void KOVIndexInterface::createPhysical(KOVQZEnvironment& environment, const KOVIndexInfo& info,
                                       const KOVLibraryInfo& library) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "createPhysical");
  const auto files = KOVIndexFactory::getIndexFileService(environment, info);
  environment.get_catalog().createIndex(info, library, *files);
}

void KOVIndexInterface::deletePhysical(KOVQZEnvironment& environment, const KOVIndexID& id) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "deletePhysical");
  const auto files = fileServiceForDeleting(environment, id);
  environment.get_catalog().deleteIndex(id, *files);
}

void KOVIndexInterface::schedule(const KOVDIDList& list) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "schedule");
  appendToQueue(get_pCEP()->get_queueController(), getDataDirectory(), getWorkDirectory(), list);
}

void KOVIndexInterface::update() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "update");
  startInBackground<KOVUpdateProcess>(*this);
}

void KOVIndexInterface::reorg() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "reorg");
  startInBackground<KOVReorgProcess>(*this);
}

void KOVIndexInterface::cleanUp() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "cleanUp");
  startInBackground<KOVCleanUpProcess>(*this);
}

void KOVIndexInterface::getIndexingMSGS(KOVDETDocEntryList& list) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "getIndexingMSGS");
  const auto lock = lockMessages(*get_pCEP());
  errorTable_.init(*get_QZE(), getDataDirectory());
  errorTable_.read(list);
}

void KOVIndexInterface::setIndexingMSGS(const KOVDETDocEntryEqualityList& entries) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "setIndexingMSGS");
  const auto lock = lockMessages(*get_pCEP());
  errorTable_.init(*get_QZE(), getDataDirectory());
  std::uint32_t remaining = 0;
  errorTable_.deleteEntries(entries, remaining);
  get_pCEP()->set_docErrorCount(remaining);
}

void KOVIndexInterface::delIndexingMSGS() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "delIndexingMSGS");
  const auto lock = lockMessages(*get_pCEP());
  errorTable_.init(*get_QZE(), getDataDirectory());
  errorTable_.deleteAll();
  get_pCEP()->set_docErrorCount(0);
}

void KOVIndexInterface::initLibrary() {
  library_.init(*get_QZE(), OsClFilename(get_pCEP()->get_serverLS().view()), *this);
}

void KOVIndexInterface::initEngine(const ExclusiveCtr& controller, KOVIndexType type) {
  KOVActiveDB primary = kNoGeneration;
  KOVActiveDB update = kNoGeneration;
  controller.getActiveDB(primary, update);
  engine_->init(primary, update, type, get_indexID(), getPosition(), get_documentModel());
}

// The status files of an index have one writer at a time: an update run, a clear or a clearing of
// the queue. Each is marked in process by its controller before it comes here, and whoever comes
// second gives way:
//
//   update           holds the function mutex, which keeps a clear out, and has held the queue
//                    lock since its mark, so a clearing of the queue has ended before it or sees it
//   clear            refuses while anyone holds the queue lock
//   queue clearing   holds the queue lock until it is done with the files, and refuses while an
//                    update is marked
//
// The suspension that a clear makes does not end a clearing of the queue, as both may be tasks of
// one server; but a clearing that commits its start after the suspension is refused at that commit
// (1040). So one that gets this far took the queue lock before the clear had suspended the index,
// and the clear sees that lock when it comes here. The clear's mark would tell the clearing nothing
// more, and a clean-up, which writes no statuses, shows in the same record.
void KOVIndexInterface::openDocumentStatus(StatusWriter writer, const ExclusiveCtr& own) {
  statusHandler_.reset();
  if (!library_.hasStatusExit()) return;
  refuseOtherStatusWriters(writer, own);
  auto handler = std::make_unique<KOVLibDocStatusHandler>(getDataDirectory());
  handler->setup();
  handler->open();
  statusHandler_ = std::move(handler);
}

void KOVIndexInterface::refuseOtherStatusWriters(StatusWriter writer, const ExclusiveCtr& own) {
  switch (writer) {
    case StatusWriter::Update:
      return;
    case StatusWriter::Clear:
      // The clear's own controllers are all that it can have of a suspended index.
      if (own.isHeld(KOV_AT_MUTEX_QUEUE)) raise(Error::FunctionBusy);
      return;
    case StatusWriter::QueueClearing: {
      KOVUpdateCtr& update = get_pCEP()->get_updateController();
      update.repair();  // a mark left by a process that died does not count
      if (!update.get_startTime().isReseted()) raise(Error::FunctionBusy);
      return;
    }
  }
}

void KOVIndexInterface::recordDocumentStatus(const KOVDocumentID& id, DocumentStatus status,
                                             std::uint32_t reason) {
  if (statusHandler_) statusHandler_->write({id, status, reason});
}

void KOVIndexInterface::closeDocumentStatus() {
  if (statusHandler_) statusHandler_->close();
}

// From here on the statuses reach the library, if not now then with those of a later run.
void KOVIndexInterface::stampDocumentStatus(const KOVTime& time) {
  if (statusHandler_) statusHandler_->set_time(time);
  closeDocumentStatus();
}

void KOVIndexInterface::deliverDocumentStatus() {
  if (statusHandler_) statusHandler_->setDocumentStatus(library_, kCommittedStatuses);
}

void KOVIndexInterface::commitDocumentStatus() {
  stampDocumentStatus(KOVTime::now());
  deliverDocumentStatus();
}

}  // namespace orn
