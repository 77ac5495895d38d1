// The statuses that an index owes its document library, kept on disk until they are delivered.
#include "code/headers/indexing/document_status.h"

#include "platform/documents/library.h"
#include "platform/services/buffer.h"
#include "platform/services/scope_guard.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

// Keeps document statuses in a file until the library has taken them, with a backup for those left
// over from before. setup() first saves what an earlier run left undelivered and then creates a
// fresh file, after which open() and write() append to it. setDocumentStatus() sends the backup
// and then the current file in large buffers, and removes both only afterwards. An interrupted
// delivery therefore leaves the statuses on disk.
constexpr int kTraceClass = 7;
constexpr char kStatusFileName[] = "orndocst.dat";
constexpr char kBackupFileName[] = "orndocst.bak";

constexpr std::size_t kDeliverySize = 65000;
constexpr std::size_t kTimeItemLength = 8;

template <typename Visit>
void forEachStatus(KOVDocStatFile& file, Visit visit) {
  file.openRO();
  const ScopeExit close([&] { file.close(); });
  file.iSkipHeader();
  for (KOVDocStatusRecord record; file.read(record);) visit(record);
  // read() returns false at the end and on a failure alike; only atEnd() tells them apart.
  if (!file.atEnd()) raise(Error::FileRead, file.path());
}

void append(KOVDocStatFile& file, const KOVDocStatusRecord& record) {
  if (!file.write(record)) raise(Error::FileWrite, file.path());
}

void remove(const KOVDocStatFile& file) {
  if (file.exists() && os::removeFile(file.path()) != 0) raise(Error::FileRemove, file.path());
}

KOVTime headerTime(KOVDocStatFile& file) {
  file.openRO();
  const ScopeExit close([&] { file.close(); });
  return file.get_time();
}

// Hands statuses to the library as data-stream items, a buffer at a time.
class Delivery {
 public:
  Delivery(const KOVCommLibrary& library, int flag, const KOVTime& time)
      : library_(library), flag_(flag), time_(time.get_timeString().substr(0, kTimeItemLength)) {}

  void send(KOVDocStatFile& file) {
    if (!file.exists()) return;
    forEachStatus(file, [this](const KOVDocStatusRecord& record) { add(record); });
    flush();
  }

 private:
  void add(const KOVDocStatusRecord& record) {
    // Each status is built on its own first, so its full length is known before it joins the
    // others.
    status_.rewind();
    status_.putChars(Item::DocumentId, record.get_DID().view());
    status_.putChars(Item::StatusTime, time_);
    status_.putUShort(Item::DocumentStatus, static_cast<std::uint16_t>(record.get_status()));
    if (record.get_reason() != 0) status_.putULong(Item::Reason, record.get_reason());

    // With 64,990 bytes collected and a status of 30, the sum of 65,020 is over the limit: the
    // 64,990 are sent and the 30 begin the next buffer.
    if (items_.lengthToCursor() + status_.lengthToCursor() > kDeliverySize) flush();
    items_.put(asText(status_.getSegment()));
  }

  void flush() {
    // Nothing is sent for an empty buffer, as after a file without statuses.
    if (items_.lengthToCursor() > 0) library_.sendToExit(items_, flag_);
    items_.rewind();
  }

  const KOVCommLibrary& library_;
  const int flag_;
  const std::string time_;
  KOVNormalBuffer status_;  // the items of one status, which are never parted
  KOVNormalBuffer items_{kDeliverySize};
};

}  // namespace

// The order of the fields is the file format; read() must take them in the same order.
void KOVDocStatusRecord::write(KOVMediaInterface& media) const {
  id_.write(media);
  media.put(reason_);
  media.put(status_);
}

void KOVDocStatusRecord::read(KOVMediaInterface& media) {
  id_.read(media);
  media.get(reason_);
  media.get(status_);
}

void KOVDocStatFile::iCreate() {
  header_.time.init();
  KOVListFile::iCreate(header_);
}

void KOVDocStatFile::set_time(const KOVTime& time) {
  header_.time = time;
  // The header is rewritten in place at position 0, in front of the records.
  if (!write(header_, 0)) raise(Error::FileWrite, path());
}

KOVTime KOVDocStatFile::get_time() {
  if (!read(header_, 0)) raise(Error::FileRead, path());
  return header_.time;
}

KOVLibDocStatusHandler::KOVLibDocStatusHandler(const KOVLocation& dataDirectory)
    : statuses_(dataDirectory, kStatusFileName), backup_(dataDirectory, kBackupFileName) {}

void KOVLibDocStatusHandler::setup() {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "setup");
  // A file whose header time still counts as reset is not saved; it is simply replaced below.
  if (statuses_.exists() && !headerTime(statuses_).isReseted()) {
    trace.note("file exists; recovery");
    // A backup that is still there holds older undelivered statuses, so the newer ones are
    // appended behind them.
    if (backup_.exists()) {
      trace.note("merge file");
      mergeIntoBackup();
    } else if (os::renameFile(statuses_.path(), backup_.path()) != 0) {
      raise(Error::FileRename, statuses_.path());
    }
  }
  statuses_.iCreate();  // in place of the old one
}

// A kill before the status file is replaced means that its statuses are delivered twice.
void KOVLibDocStatusHandler::mergeIntoBackup() {
  backup_.openAppend();
  const ScopeExit close([this] { backup_.close(); });
  backup_.iSkipHeader();
  forEachStatus(statuses_, [this](const KOVDocStatusRecord& record) { append(backup_, record); });
}

void KOVLibDocStatusHandler::open() {
  statuses_.openAppend();
  statuses_.iSkipHeader();
}

void KOVLibDocStatusHandler::write(const KOVDocStatusRecord& record) { append(statuses_, record); }

void KOVLibDocStatusHandler::setDocumentStatus(const KOVCommLibrary& library, int flag) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "setDocumentStatus");
  // The time comes from the current file's header and is also sent with the statuses from the
  // backup. That file must therefore exist even if only the backup holds statuses.
  Delivery delivery(library, flag, headerTime(statuses_));
  // The backup goes first because its statuses are the older ones.
  delivery.send(backup_);
  delivery.send(statuses_);
  // An exception from either delivery skips the removal, so both files remain for another attempt.
  remove(backup_);
  remove(statuses_);
}

}  // namespace orn
