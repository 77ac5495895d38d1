// The engine interface's part in a clear and a clean-up: a walk through the ids in the DEX files.
#include <functional>

#include "code/eheaders/dex_record.h"
#include "code/eheaders/file_access.h"
#include "code/headers/admin/master_entry.h"
#include "code/headers/indexing/document_status.h"
#include "code/headers/indexing/engine_interface.h"
#include "code/headers/indexing/library.h"
#include "code/headers/indexing/queue_access.h"

namespace orn {
namespace {

using IdVisitor = std::function<void(const KOVDocumentID&)>;

// False for a damaged block.
bool visitBlock(ByteView block, const IdVisitor& visit) {
  try {
    // Ids are handed to the visitor as they are read, so those ahead of a bad entry have already
    // been visited when the block turns out to be damaged.
    for (DexRecordCursor entry(block); !entry.atEnd(); entry.advance()) {
      if (entry.id().empty() || !KOVDocumentID::fits(entry.id())) return false;
      visit(KOVDocumentID(entry.id()));
    }
    return true;
  } catch (const BoundsError&) {
    // An entry that would reach past the end of the block counts as damage, the same as an id that
    // is empty or does not fit.
    return false;
  }
}

// Reads the file one block of kMapRecordLength at a time and gives the ids of each block to the
// visitor. Failures come as exceptions, possibly after some ids were visited, so a visitor with
// lasting effects must allow for a walk that stops halfway.
void forEachId(std::string_view fileName, std::uint16_t indexNumber, const IdVisitor& visit) {
  os::File file;
  if (fioopenr(fileName, indexNumber, file) != 0) raise(Error::IdMapOpen, fileName);
  Bytes block(kMapRecordLength);
  if (fioread(0, block, file) != 0) raise(Error::IdMapRead, fileName);  // the control record

  // The offset starts one block in, past the control record. The loop has no bound of its own: it
  // ends at the end of the file or by an exception.
  for (std::uint64_t offset = block.size();; offset += block.size()) {
    const int rc = fioread(offset, block, file);
    if (rc == kEndOfFile) return;
    if (rc != 0 || !visitBlock(block, visit)) raise(Error::IdMapRead, fileName);
  }
}

}  // namespace

// Gives at most one file for the primary and one for the update generation. A generation that is
// neither of the two adds no name, so the list may be empty and the callers then do nothing. The
// names are views and do not own their text.
std::vector<std::string_view> KOVIndexEngineInterface::currentIdMapFiles() const {
  std::vector<std::string_view> names;
  if (primaryGeneration() == kGeneration1) names.push_back(dataSetFiles("ADEX").data);
  if (primaryGeneration() == kGeneration2) names.push_back(dataSetFiles("BDEX").data);
  if (updateGeneration() == kGeneration1) names.push_back(dataSetFiles("1DEX").data);
  if (updateGeneration() == kGeneration2) names.push_back(dataSetFiles("2DEX").data);
  return names;
}

// Failures arrive as exceptions and collectIndexedDocuments returns 0, so the combined result is 0
// as well.
int KOVIndexEngineInterface::clearIndex(const KOVLocation&, KOVLibDocStatusHandler& statuses) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "clearIndex");
  int result = 0;
  for (const std::string_view name : currentIdMapFiles()) {
    result |= collectIndexedDocuments(name, statuses);
  }
  return result;
}

int KOVIndexEngineInterface::collectIndexedDocuments(std::string_view fileName,
                                                     KOVLibDocStatusHandler& statuses) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "collectIndexedDocuments");
  bool foundAny = false;
  // Each id is written as it is met, without a check for duplicates: an id that stands in both
  // files gets a record from each.
  forEachId(fileName, indexNumber(), [&](const KOVDocumentID& id) {
    statuses.write(KOVDocStatusRecord(id, DocumentStatus::LeftOut));
    foundAny = true;
  });
  trace.note(foundAny ? "coll: update: " : "coll: no update: ", fileName);
  return 0;
}

// The result is 1 as soon as one file led to queued deletions: 0 for the primary and 1 for the
// update file gives 0 | 1 = 1.
int KOVIndexEngineInterface::cleanUp(const KOVLocation& dataDirectory, const KOVLibrary& library,
                                     KOVQueueCtr& queue) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "cleanUp");
  int result = 0;
  for (const std::string_view name : currentIdMapFiles()) {
    result |= scheduleDeleted(dataDirectory, library, name, queue);
  }
  return result;
}

int KOVIndexEngineInterface::scheduleDeleted(const KOVLocation& dataDirectory,
                                             const KOVLibrary& library, std::string_view fileName,
                                             KOVQueueCtr& queue) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "scheduleDeleted");
  KOVDIDList gone;
  // The ids are gathered first and queued together after the walk. A damaged file therefore queues
  // nothing of its own, though deletions from a file handled before it stay queued.
  forEachId(fileName, indexNumber(), [&](const KOVDocumentID& id) {
    if (library.isGone(id)) gone.add(id, DocumentAction::Delete);
  });
  if (!gone.empty()) {
    const KOVLocation& workDirectory = KOVMtEntryAccess::get_entry(indexNumber()).get_workPath();
    appendToQueue(queue, dataDirectory, workDirectory, gone);
  }
  trace.note(gone.empty() ? "sched: no update: " : "sched: update: ", fileName);
  return gone.empty() ? 0 : 1;
}

}  // namespace orn
