// The bridge through which the indexing pipeline drives the engine, and the exits in which an index
// module adds its own data to a new generation.
//
// Numbers. Every started document gets the next number, from 1 on, and keeps it even if it is
// cancelled. A first build numbers the primary range. Updates number the update range, which begins
// with the span after the primary's last, and each goes on where the one before it stopped.
//
// Generations. A run writes `targetGeneration()` and never changes a current one.
//
//   first build      A        holds the documents of this collection
//   update           1 or 2   replaces the current update generation ('U', if `hasUpdate()`): it
//                             holds that one's documents and then those of this collection
//   reorganisation   A or B   replaces both 'P' and 'U', under new numbers
//
// Deleted documents. A deleted, replaced or cancelled document is only marked in the target's DOX,
// where a search finds it through ACCSDELS. A module may keep its words until a reorganisation.
//
// Data sets. The engine writes DIX and DEX, and in DOX its own lists and the control fields. Every
// other data set is the module's to create (`dsaopen` with Create, then `dsapctl`), on every run,
// since a killed run may have left files of that name. The stamp is ready in the access record.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "code/eheaders/common_work_area.h"
#include "code/eheaders/engine.h"
#include "code/eheaders/removal_batch.h"
#include "code/eheaders/renumbering.h"
#include "code/headers/indexing/word_entries.h"

namespace orn {

class KOVFstream;
class KOVLibDocStatusHandler;
class KOVLibrary;
class KOVQueueCtr;

// Every failure is a KOVException, or an EngineAbend for the caller's `abendHandler().run`.
class KOVIndexEngineInterface : public KOVEngine {
 public:
  static constexpr int kTraceClass = 2;

  KOVIndexEngineInterface();
  KOVIndexEngineInterface(const KOVIndexEngineInterface&);  // a fresh one; nothing is copied
  ~KOVIndexEngineInterface() override;

  // Before every run. Abandons one that failed.
  SystemCtlBlk& init(KOVActiveDB primary, KOVActiveDB update, KOVIndexType type,
                     const KOVIndexID& id, std::uint16_t number, KOVDocumentModel* model) override;
  // Ends a run that failed: closes everything, signs off and removes the work files. Calls no exit,
  // and does nothing when there is no run.
  void abandonRun() noexcept;

  // A collection.

  void startCollection();
  // Removes the document that the index held under this id before the collection, if any.
  void removeDocument(const KOVDocumentID& id);
  // Does the same, and gives the new document its number. One that is never ended counts as
  // cancelled. When a collection ends several with one key, the last stays.
  void startDocument(const KOVDocumentID& id);
  void endDocument();
  void cancelDocument();
  // Completes the target generation, which is on disk on return, and signs off. Gives the numbers
  // of live documents in the two ranges.
  void endCollection(std::uint32_t& primaryDocuments, std::uint32_t& updateDocuments);

  // The document that was started last.
  std::uint32_t documentNumber() const { return documentNumber_; }
  KOVDuaWork& wordEntries() { return wordEntries_; }
  // The count starts at 0, and ends up as the attribute of the document's DIX entry.
  void addWords(std::uint32_t count) { wordCount_ += count; }
  std::uint32_t get_wordCount() const { return wordCount_; }

  // Maintenance.

  // Writes the other primary generation, which is on disk on return. `updateDocuments` becomes 0.
  void reorg(std::uint32_t& documents, std::uint32_t& updateDocuments);
  // These two go through every id in the current DEX files, deleted documents included, and raise
  // 280 or 281. The first records status 1502 for each and returns 0. The second queues the
  // deletion of those that the library reports as gone, and returns 1 if there were any, else 0.
  int clearIndex(const KOVLocation& dataDirectory, KOVLibDocStatusHandler& statuses);
  int cleanUp(const KOVLocation& dataDirectory, const KOVLibrary& library, KOVQueueCtr& queue);

  // The run, from its first exit to its last. See also `controlBlock()` and its access record.

  BuildMode mode() const { return controlBlock().commonWorkArea->dbd.mode; }
  char targetGeneration() const { return controlBlock().commonWorkArea->dbd.targetGeneration; }
  bool hasUpdate() const { return updateGeneration() != kNoGeneration; }
  KOVIndexType get_indexType() const { return indexType(); }
  // From `reorgExit1` to `reorgExit3`.
  const Renumbering& renumbering();

  // When `result` holds a failure: abandons the run and raises the error of its reason.
  void checkGCallRc(const Pavseqrb& result, std::string_view file, std::uint16_t line);

 protected:
  // The exits and steps, in the order in which a run reaches them.
  //
  // An exit fails by raising, or by leaving a failure in its result record or reason. Its two
  // result records are one and the same. From `closeFilesExit` on, and throughout a reorganisation,
  // each finds all data sets closed and must leave them so (`dsaclose`, which also syncs them).
  // Work files (`g_fopen` of "ornwor1" and its like) last until the sign-off.

  // The mode, the target and `documentNumber()`, which is the highest so far, are known.
  virtual void openFilesExit() {}
  // The documents follow. Until `closeFilesExit` the current DEX maps are open for the engine, so a
  // module may not call `dsaclose`; it keeps its words in storage and work files.
  virtual void startCollectionExit() {}
  // There are no more documents.
  virtual void closeFilesExit() {}
  // Only in place of further exits, when looking up removals or closing the collection's files has
  // failed; after a failed close of a work file the run goes on.
  virtual void errorExit() {}

  // In one of exits 1 to 3, a word index must create the target DOX. It may write lists into it.
  virtual void endCollectionExit1(Pavseqrb& /*result*/, Pavseqrb& /*check*/) {}
  virtual void endCollectionExit2(Pavseqrb& /*result*/, Pavseqrb& /*check*/) {}
  virtual void indexDocumentIds(Pavseqrb& result, Pavseqrb& check);
  // The target's DIX and DEX are complete.
  virtual void endCollectionExit3(Pavseqrb& /*result*/, Pavseqrb& /*check*/) {}
  // For an n-gram index this creates the target DOX, and discards what was there.
  virtual void deleteDocuments(Pavseqrb& result, Pavseqrb& check);
  // The engine's part is complete, the DOX's deleted lists and control fields included. Any type of
  // index may now append lists to the DOX (open with Write); for an n-gram index this is the place.
  virtual void endCollectionExit4(Pavseqrb& /*result*/, Pavseqrb& /*check*/) {}
  // The sign-off follows.
  virtual void endCollectionExit5() {}

  // Decides the numbering and creates the target DOX.
  virtual void reorgDlu(ReorgCounts& counts, Sdmibuff& session, ReasonId& reason, Pavalct& table);
  // In this exit or in exits 2 and 3, a module reads 'P' and 'U', passes their document numbers
  // through `renumbering()`, appends its lists to the target DOX (open with Write) and creates its
  // other data sets. The access record holds the highest numbers of the old generations.
  virtual void reorgExit1(Pavrcpo& /*control*/, ReasonId& /*reason*/, Pavalct& /*table*/) {}
  // An answer other than 0 fails the run with the reason.
  virtual int reorgCheckExit(Pavrcpo& /*control*/, ReasonId& /*reason*/) { return 0; }
  virtual void reorgDocLadn(Pavrcpo& control, ReasonId& reason, Pavalct& table);
  virtual void reorgLadnDoc(Pavrcpo& control, ReasonId& reason, Pavalct& table);
  // The target's DIX and DEX are complete.
  virtual void reorgExit2(Pavseqrb& /*result*/, Pavseqrb& /*check*/, Pavalct& /*table*/) {}
  virtual void reorgExit3(Pavseqrb& /*result*/, Pavseqrb& /*check*/, Pavalct& /*table*/) {}
  // After the sign-off of a reorganisation that has succeeded.
  virtual void reorgEndExit() {}

 private:
  static constexpr std::array<std::string_view, 3> kReorgPools = {"KOVSDX01", "KOVSDY01",
                                                                  "KOVSDZ01"};
  // What has to be closed after an abnormal end, besides the data sets.
  struct AbendBlock {
    std::array<bool, kReorgPools.size()> poolIsOpen{};
  };

  // `failure` says which of the things that the reason stands for went wrong, if that is needed.
  [[noreturn]] static void raiseReason(ReasonId reason, std::string_view failure = {});
  // For the handler of an error that a run raised: raises it again with the file that could not be
  // changed on the way, and why. A step's reason alone does not tell that the disk is full.
  [[noreturn]] static void raiseNamingFailedFile(const KOVException& error);

  void setAbendAndAllocTable();
  void abendExit();
  void releaseRun();
  CollectionContext context() { return {controlBlock(), *table_}; }

  void chooseTarget();
  void openFiles();
  void openCurrentIdMaps();
  void cancelOpenDocument();
  void writeDLO(Pavseqrb& result);
  void closeFiles();

  void reorgSequencer(std::uint32_t& documents, std::uint32_t& updateDocuments);
  void prepareReorganisation();
  void openReorgPools();
  void closeReorgPools();

  std::vector<std::string_view> currentIdMapFiles() const;
  int collectIndexedDocuments(std::string_view fileName, KOVLibDocStatusHandler& statuses);
  int scheduleDeleted(const KOVLocation& dataDirectory, const KOVLibrary& library,
                      std::string_view fileName, KOVQueueCtr& queue);

  std::optional<Pavalct> table_;
  AbendBlock* abendBlock_ = nullptr;  // in the table

  std::uint32_t documentNumber_ = 0;
  std::string documentId_;
  bool documentIsOpen_ = false;
  KOVDuaWork wordEntries_;
  std::uint32_t wordCount_ = 0;

  std::optional<RemovalBatch> removals_;
  std::unique_ptr<KOVFstream> indexedFile_;
  std::unique_ptr<KOVFstream> cancelledFile_;
  std::unique_ptr<KOVFstream> removedFile_;

  Pavrcpo* reorgControl_ = nullptr;  // while the steps that have it are running
  std::optional<Renumbering> renumbering_;
};

}  // namespace orn
