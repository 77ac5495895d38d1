// The engine interface while it collects documents.
#include "code/eheaders/collection.h"

#include "code/eheaders/collection_files.h"
#include "code/eheaders/control_record.h"
#include "code/eheaders/logical_files.h"
#include "code/headers/indexing/engine_interface.h"
#include "platform/os/file.h"

namespace orn {
namespace {

// Collects the documents of a new index or of an update into three files: indexed, cancelled and
// removed documents. startCollection() chooses the target generation and opens the files. Each
// document then runs from startDocument() to endDocument() or cancelDocument(), which record its
// number. In an update the ids of replaced documents gather in removals_, and writeDLO() writes
// out those still waiting there. closeFiles() ends the collection and reports writes that failed
// late.
constexpr std::uint16_t kFirstLevel = '0' | '1' << 8;  // the two characters "01"

std::unique_ptr<KOVFstream> create(SystemCtlBlk& scb, const CollectionFile& format, ErrorAt error) {
  std::unique_ptr<KOVFstream> file = g_fopen(scb, format.name, "wb");
  if (file == nullptr) raise(error, format.name);
  return file;
}

void checkWritten(const KOVFstream& file, ErrorAt error) {
  if (file.fail()) raise(error, file.name());
}

}  // namespace

void KOVIndexEngineInterface::startCollection() try {
  os::forgetFileFailures();
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "startCollection");
  signOnAndAccess({KOVAccessMode::kIndexing});
  setAbendAndAllocTable();
  if (Pavseqrb result; allocBuildCWA(context(), result) != 0) raiseReason(result.reason);

  chooseTarget();
  // This must follow chooseTarget(), which sets the number to 0 for a new index. startDocument()
  // counts up first, so the first document there gets number 1.
  documentNumber_ = controlBlock().accessRecord->highestUpdateDocument;
  openFiles();
  // Only an update has existing documents whose ids must be looked up.
  if (mode() == BuildMode::Update) openCurrentIdMaps();
  startCollectionExit();
  trace.note("cwainit", " ", "files open");
} catch (const KOVException& error) {
  raiseNamingFailedFile(error);
}

void KOVIndexEngineInterface::chooseTarget() {
  KOVDBAR& access = *controlBlock().accessRecord;
  DbdArea& dbd = controlBlock().commonWorkArea->dbd;
  IndexStamp now;
  g_pack_timestamp(now);

  if (access.primaryGeneration == kNoGenerationChar) {
    dbd.mode = BuildMode::NewIndex;
    dbd.targetGeneration = 'A';
    access.highestPrimaryDocument = 0;
    access.highestUpdateDocument = 0;
    access.sectionCount = kFirstLevel;
    access.primaryStamp = now;
    return;
  }
  dbd.mode = BuildMode::Update;
  // Updates alternate between two generations, so the current one is not the target: '1' is
  // followed by '2', and anything else by '1'.
  dbd.targetGeneration = access.updateGeneration == '1' ? '2' : '1';
  if (Pavseqrb result; readDoxControl(controlBlock(), now, result) != 0) raiseReason(result.reason);
}

void KOVIndexEngineInterface::openFiles() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "openFiles");
  const ByteSpan batch = table_->take(RemovalBatch::kSize, KovAllocationType::Step);
  if (batch.empty()) raise(Error::CollectionStorage);
  // The batch works in storage taken from table_, so that storage must outlast removals_.
  removals_.emplace(batch);
  openFilesExit();

  removedFile_ = create(controlBlock(), kRemovedFile, Error::OldDeletionsFile);
  cancelledFile_ = create(controlBlock(), kCancelledFile, Error::NewDeletionsOpen);
  indexedFile_ = create(controlBlock(), kIndexedFile, Error::NewIdsOpen);

  // Each header is written and checked at once, so a file that cannot be written stops the
  // collection before any document is read.
  kIndexedFile.writeHeader(*indexedFile_);
  checkWritten(*indexedFile_, Error::NewIdsWrite);
  kCancelledFile.writeHeader(*cancelledFile_);
  checkWritten(*cancelledFile_, Error::NewDeletionsWrite);
  kRemovedFile.writeHeader(*removedFile_);
  checkWritten(*removedFile_, Error::OldDeletionsFile);
}

void KOVIndexEngineInterface::openCurrentIdMaps() {
  SystemCtlBlk& scb = controlBlock();
  std::uint8_t rc = kRcDone;
  if (dsaopen(scb, "PDEX", rc, DataSetMode::Read) != kRcDone ||
      dsagctl(scb, "PDEX", rc, {{control::kKeySeparator, scb.keySeparator}}) != kRcDone) {
    raise(Error::DataSetOpen, "PDEX");
  }
  // The update's map is opened only when there is an update; the primary one is required in any
  // case.
  if (hasUpdate() && dsaopen(scb, "UDEX", rc, DataSetMode::Read) != kRcDone) {
    raise(Error::DataSetOpen, "UDEX");
  }
}

void KOVIndexEngineInterface::removeDocument(const KOVDocumentID& id) try {
  os::forgetFileFailures();
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "removeDocument");
  // A new index holds no earlier version that could be removed.
  if (mode() == BuildMode::NewIndex) return;
  Pavseqrb result;
  if (bufferDLOEntry(controlBlock(), id.view(), *removals_, *removedFile_, result) != 0) {
    raiseReason(result.reason);
  }
} catch (const KOVException& error) {
  raiseNamingFailedFile(error);
}

void KOVIndexEngineInterface::startDocument(const KOVDocumentID& id) try {
  os::forgetFileFailures();
  // This comes before the number is raised, because cancelDocument() writes the current one. If
  // document 7 is still open, 7 is recorded as cancelled and the new document becomes 8.
  cancelOpenDocument();
  ++documentNumber_;
  documentIsOpen_ = true;
  documentId_ = id.view();
  wordCount_ = 0;
  wordEntries_ = {};
  // The document is already marked open here. If the removal throws, the next startDocument()
  // cancels its number.
  removeDocument(id);
} catch (const KOVException& error) {
  raiseNamingFailedFile(error);
}

void KOVIndexEngineInterface::endDocument() try {
  os::forgetFileFailures();
  // The record is written only now because the word count is not final before the document ends.
  DocumentFile::write(*indexedFile_, {documentNumber_, documentId_, wordCount_});
  checkWritten(*indexedFile_, Error::NewIdsWrite);
  // The mark is cleared only after a successful write. After a failure the document stays open and
  // can still be cancelled.
  documentIsOpen_ = false;
} catch (const KOVException& error) {
  raiseNamingFailedFile(error);
}

void KOVIndexEngineInterface::cancelDocument() try {
  os::forgetFileFailures();
  // The number is recorded, not given back, so later documents never reuse it.
  kCancelledFile.write(*cancelledFile_, documentNumber_);
  checkWritten(*cancelledFile_, Error::NewDeletionsWrite);
  documentIsOpen_ = false;
} catch (const KOVException& error) {
  raiseNamingFailedFile(error);
}

// Its number would otherwise count as a live document without an id.
void KOVIndexEngineInterface::cancelOpenDocument() {
  if (documentIsOpen_) cancelDocument();
}

void KOVIndexEngineInterface::writeDLO(Pavseqrb& result) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "writeDLO");
  if (removals_->ids.empty()) return;
  // The ids must be resolved before the records are written from the batch.
  if (!removals_->resolve(controlBlock())) {
    errorExit();
    raise(Error::IdLookup);
  }
  if (writeDLORecords(*removals_, *removedFile_, result) != 0) {
    errorExit();
    raiseReason(result.reason);
  }
}

void KOVIndexEngineInterface::closeFiles() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "closeFiles");
  // The data sets are closed before the three collection files, and a failure here leaves those
  // files open.
  if (std::uint8_t rc = kRcDone; dsaclose(controlBlock(), rc) != kRcDone) {
    errorExit();
    raise(Error::DataSetClose);
  }
  closeFilesExit();

  // Records that never reach the file would be documents lost without a word, and some file
  // systems tell of a failed write only when the file is closed.
  const auto close = [&](std::unique_ptr<KOVFstream> file, std::string_view name, Error error) {
    if (file->close()) return;
    errorExit();
    trace.write(TraceLevel::Error, "close: ", name, " rc: ", file->error());
    raise(error, file->name());
  };
  // Each stream is moved into the call, so its member is empty afterwards even if closing fails. A
  // failure raises at once and leaves the streams after it unclosed in their members.
  close(std::move(cancelledFile_), kCancelledFile.name, Error::NewDeletionsWrite);
  close(std::move(removedFile_), kRemovedFile.name, Error::OldDeletionsFile);
  close(std::move(indexedFile_), kIndexedFile.name, Error::NewIdsWrite);
}

}  // namespace orn
