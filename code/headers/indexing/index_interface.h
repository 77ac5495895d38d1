// The object on which everything but a search is done to an index. Each index module derives from
// it; KOVIndexFactory makes the right one.
#pragma once

#include <cstdint>
#include <memory>

#include "code/headers/indexing/did_list.h"
#include "code/headers/indexing/library.h"
#include "code/headers/indexing/search_index.h"
#include "platform/documents/document_status.h"
#include "platform/documents/error_table.h"

namespace orn {

class ExclusiveCtr;
class KOVClearCtr;
class KOVDocument;
class KOVIndexEngineInterface;
class KOVIndexInfo;
class KOVLibDocStatusHandler;
class KOVReorgCtr;
class KOVScheduledRequests;
class KOVUpdateCtr;

// An object serves one command or one background function. Every failure is a KOVException.
class KOVIndexInterface : public KOVSrchIndex {
 public:
  ~KOVIndexInterface() override;

  static void createPhysical(KOVQZEnvironment& environment, const KOVIndexInfo& info,
                             const KOVLibraryInfo& library);
  static void deletePhysical(KOVQZEnvironment& environment, const KOVIndexID& id);

  // Appends the requests to the queue as one batch, which is on disk on return. An empty list is
  // 1086 and an empty id 116; nothing is written then.
  void schedule(const KOVDIDList& list);
  // Empties the queue. A library with a status exit is told of each request that is dropped; as
  // an update needs the same files for its statuses, that case is 1032 while one is running.
  void clearScheduledDocuments();
  // Empties the index, which is suspended meanwhile.
  void clear();

  // Each starts the background program, and returns once that has taken over.
  void update();
  void reorg();
  void cleanUp();

  // What the background program runs. A failure leaves the function in error.
  //
  // updateIndex returns true when `updateLimitReached` cut it short: the work so far is committed,
  // and a further call with the same controller goes on with the rest.
  bool updateIndex(KOVUpdateCtr& controller);
  void forcedReorg();
  void forcedCleanUp();

  void getIndexingMSGS(KOVDETDocEntryList& list);
  void setIndexingMSGS(const KOVDETDocEntryEqualityList& entries);  // deletes these
  void delIndexingMSGS();                                           // deletes all
  KOVDocumentErrorTable& get_errorTable() { return errorTable_; }

 protected:
  // `engine` is the module's own, and not null.
  KOVIndexInterface(KOVQZEnvironment& environment, const KOVIndexID& id, KOV_PROCESS_TYPE type,
                    std::unique_ptr<KOVIndexEngineInterface> engine);

  KOVIndexEngineInterface& engine() const { return *engine_; }

  // The steps that a module fills in, in the order in which a function reaches them.

  // The engine is initialised, and the queue not yet read. When that turns out to hold nothing, no
  // further step follows.
  virtual void startUpdate(KOVUpdateCtr& /*controller*/) {}
  // Indexes an available document between the engine's startDocument and endDocument, and returns
  // Indexed. A document that it has to give up is cancelled in the engine, and answered with
  // NotIndexed and an error code in `reason`; the caller makes an indexing message of that and goes
  // on. An exception fails the whole run.
  virtual DocumentStatus indexDocument(KOVDocument& document, std::uint32_t& reason) = 0;
  // Asked after each add or replace, with the words of this pass so far.
  virtual bool updateLimitReached(std::uint32_t /*words*/, KOVActiveDB /*primary*/) {
    return false;
  }
  // The collection has ended or failed; the new generation is not yet committed.
  virtual void endUpdateRun() {}
  // The pass is committed, and the controller still continuing.
  virtual void endUpdate(std::uint32_t /*updateDocuments*/) {}

  virtual void startReorg(KOVReorgCtr& /*controller*/) {}
  // The reorganisation has ended or failed; the new generation is not yet committed.
  virtual void endReorg() {}

  // A clean-up has queued deletions and has ended.
  virtual void cleanUpScheduled() = 0;

 private:
  static constexpr int kTraceClass = 1;

  class UpdatePass;

  void initLibrary();
  void initEngine(const ExclusiveCtr& controller, KOVIndexType type);

  // The functions that write the document status files.
  enum class StatusWriter { Update, Clear, QueueClearing };

  // Without a status exit in the library these do nothing.
  // `own` is the controller of the writer's run.
  void openDocumentStatus(StatusWriter writer, const ExclusiveCtr& own);
  void refuseOtherStatusWriters(StatusWriter writer, const ExclusiveCtr& own);
  void recordDocumentStatus(const KOVDocumentID& id, DocumentStatus status, std::uint32_t reason);
  void closeDocumentStatus();
  void stampDocumentStatus(const KOVTime& time);
  void deliverDocumentStatus();
  void commitDocumentStatus();

  void clearSuspended(KOVClearCtr& controller, KOVIndexType type);
  void reorganise(KOVReorgCtr& controller);
  void reportWithdrawnRequests(KOVScheduledRequests& queue);

  KOVLibrary library_;
  KOVDocumentErrorTable errorTable_;
  std::unique_ptr<KOVLibDocStatusHandler> statusHandler_;
  std::unique_ptr<KOVIndexEngineInterface> engine_;
  KOVTime16 updateLimit_;  // the latest batch time that the passes of the running update take
};

}  // namespace orn
