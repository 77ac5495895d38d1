// The queue of an index: creating it, appending to it, emptying and listing it.
#include "indexing/queue/scheduled_requests.h"

#include <iostream>

#include "platform/services/trace.h"

namespace orn {

using os::OpenMode;
using os::ShareMode;

void KOVScheduledRequests::init(const char* name, bool keep) {
  path_ = dataDirectory_ + name;
  QueueFile file(path_, keep ? OpenMode::OpenOrCreate : OpenMode::Truncate, ShareMode::DenyWrite,
                 Error::FileOpen);
  KOVTime16 newest;
  if (file.size() < IQHeader::kSize) {
    header_ = {};
    file.writeHeader(header_);
    file.sync();
  } else {
    header_ = file.readHeader();
    const std::optional<KOVTime16> closingTime = file.closingTime();
    newest = closingTime ? *closingTime : recover(file);
    // A recount leaves a count only where a closed batch is.
    closedBatch_ = closingTime || header_.count > 0;
  }
  file.close();

  aheadOfClock_ = newest > KOVTime16::now();
  time_ = batchTimeAfter(newest);
}

// Goes through a file that doesn't end with a closed batch. Returns its newest batch time.
KOVTime16 KOVScheduledRequests::recover(QueueFile& file) {
  QueueSummary summary;
  std::uint64_t end = IQHeader::kSize;
  file.seek(end);
  for (IQIntern entry; file.read(entry); end = file.position()) summary.add(entry.record());

  // The count first: once the cut has laid an end record bare, nobody looks at it again.
  if (header_.count != summary.closedRequests()) {
    header_.count = summary.closedRequests();
    file.writeHeader(header_);
  }
  if (end < file.size()) file.truncate(end);
  return summary.newestBatch();
}

QueueFile KOVScheduledRequests::init4Read() const {
  return {path_, OpenMode::Read, ShareMode::DenyWrite, Error::FileOpen};
}

QueueFile KOVScheduledRequests::init4Write() const {
  return {path_, OpenMode::ReadWrite, ShareMode::DenyReadWrite, Error::FileOpenForAppend};
}

void KOVScheduledRequests::schedule(const KOVDIDSequence& list) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "schedule");
  if (list.empty()) raise(Error::QueueEmpty, path_);
  for (const KOVDIDListEntry& request : list) {
    if (request.get_DID().empty()) raise(Error::BadRequest);
  }

  QueueFile file = init4Write();
  file.seek(file.size());
  if (!written_) written_ = Written{.start = file.size(), .header = header_};
  for (const KOVDIDListEntry& request : list) {
    trace.note(request.get_DID());
    file.write({batchCount_ == 0 ? RecordKind::First : RecordKind::Further, time_, request});
    ++batchCount_;
  }
  file.close();
}

void KOVScheduledRequests::endSchedule() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "endSchedule");
  QueueFile file = init4Write();
  IQHeader header = file.readHeader();
  header.count += batchCount_;

  // The end record reaches the disk last. So a file that ends with one is whole and has the right
  // count, and `init` need not read it through.
  file.writeHeader(header);
  file.sync();
  file.seek(file.size());
  if (written_) written_->endRecord = file.size();
  file.write(IQIntern::endOfBatch(time_));
  file.sync();
  file.close();
  header_ = header;
}

// The end record goes first. A batch without one is never taken, and `init` counts a file that
// doesn't end with one anew, so a kill at any step leaves a queue that tells the truth.
void KOVScheduledRequests::withdraw() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "withdraw");
  if (!written_) return;
  QueueFile file = init4Write();
  if (written_->endRecord) file.truncate(*written_->endRecord);
  file.writeHeader(written_->header);
  file.truncate(written_->start);
  header_ = written_->header;
  batchCount_ = 0;
  written_.reset();
  // Last: a disk that can't even keep this leaves no other step undone.
  file.sync();
  file.close();
}

void KOVScheduledRequests::removeAll() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "removeAll");
  if (os::fileSize(path_).value_or(0) <= IQHeader::kSize) raise(Error::QueueEmpty, path_);

  QueueFile file(path_, OpenMode::ReadWrite, ShareMode::DenyWrite, Error::FileWrite);
  file.truncate(0);
  batchCount_ = 0;
  header_ = {};
  try {
    file.writeHeader(header_);
    file.sync();
  } catch (const KOVException&) {
    if (os::removeFile(path_) != 0) raise(Error::FileRemove, path_);
    throw;
  }
  file.close();
}

void KOVScheduledRequests::display() const {
  QueueFile file = init4Read();
  file.readHeader();
  for (IQIntern entry; file.read(entry);) {
    const QueueRecord record = entry.record();
    std::cout << '\n'
              << static_cast<char>(record.kind()) << '\n'
              << record.time() << '\n'
              << record.id().size() + sizeof(std::uint16_t) << '\n'
              << record.id() << '\n';
    if (!record.isEnd()) std::cout << static_cast<char>(record.action()) << '\n';
  }
  std::cout.flush();
  file.close();
}

}  // namespace orn
