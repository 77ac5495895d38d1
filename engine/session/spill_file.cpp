// The spill file of a session-data pool.
#include "engine/session/spill_file.h"

#include <algorithm>
#include <array>

#include "code/eheaders/file_access.h"
#include "code/eheaders/logical_files.h"
#include "code/eheaders/session_data.h"
#include "code/eheaders/system_control_block.h"

namespace orn {
namespace {

// Keeps the records of one pool in a file, as a row of entries without an index. The pool
// remembers the offsets and passes them back to read, rewrite or give up an entry. Appended
// records collect in `pending_` and belong behind `end_` until they are written, so
// `finishAppending` must come before they are read or the file is compressed. Loading and
// compressing share `scan`, which walks the entries from offset 0. Lengths are big-endian in the
// file and in the host's order outside.
constexpr std::uint8_t kDead = 0xFE;
constexpr std::uint8_t kEnd = 0xFF;
constexpr std::array<std::uint8_t, 2> kEndMarker = {kEnd, kEnd};
constexpr std::size_t kStateOffset = 2;  // 0 or kDead
constexpr std::size_t kHeaderSize = kSessionDataOffset;

constexpr std::size_t kBatchSize = 116'092;
constexpr std::size_t kLongestRecord = 8292;

// Between the host's order and the file's.
void swapLength(ByteSpan record) { std::swap(record[0], record[1]); }

}  // namespace

void SpillFile::create() {
  file_ = g_lopen(scb_, pool_, os::OpenMode::Truncate);
  if (!isOpen()) fail("OPEN");
}

bool SpillFile::reopen(ByteSpan first) {
  file_ = g_lopen(scb_, pool_, os::OpenMode::ReadWrite);
  if (!isOpen() || file_.readAt(0, first).count != first.size()) return false;
  swapLength(first);
  return loadLE<std::uint16_t>(first, 0) == first.size() && first[kStateOffset] == 0;
}

void SpillFile::load(const Visitor& visit) { end_ = scan(visit); }

// A failing close is reported like a failed write, as the system may tell of a write error only
// then.
void SpillFile::keep() {
  if (const int rc = file_.close()) failOnFile(Error::FileWrite, rc, "WRITE EODAD");
}

void SpillFile::remove() {
  if (!isOpen()) return;
  file_ = {};
  g_ferase(scb_, pool_);
}

void SpillFile::read(Offset offset, ByteSpan record) {
  const os::ReadResult result = file_.readAt(offset, record);
  if (result.error != 0) failOnFile(Error::FileRead, result.error, "READ");
  if (result.count != record.size()) fail("READ");
  swapLength(record);
  // The stored length must equal the one asked for, which catches an offset that does not point at
  // the start of that record.
  if (loadLE<std::uint16_t>(record, 0) != record.size()) fail("READ");
}

void SpillFile::rewrite(Offset offset, ByteView record) {
  // Swaps in a copy, because the caller's record stays in use in the host's order.
  Bytes entry(record.begin(), record.end());
  swapLength(entry);
  write(offset, entry, "REWRITE");
}

void SpillFile::giveUp(Offset offset, std::size_t length) {
  std::array<std::uint8_t, kHeaderSize> mark{};
  // A gap under 20 bytes has no room for a header, so a gap of 10 becomes ten bytes of 0xFE, which
  // `scan` steps over singly.
  if (length < kHeaderSize) {
    mark.fill(kDead);
  } else {
    storeBE<std::uint16_t>(mark, 0, length);
    mark[kStateOffset] = kDead;
  }
  write(offset, ByteView(mark).first(std::min(length, kHeaderSize)), "REWRITE");
  ++deadRecords_;
}

SpillFile::Offset SpillFile::append(ByteView record) {
  const Offset offset = end_ + pending_.size();
  appendBytes(pending_, record);
  swapLength(ByteSpan(pending_).last(record.size()));
  return offset;
}

void SpillFile::finishAppending() {
  if (pending_.empty()) return;
  writePending("WRITE APPEND");
  // `end_` does not count the marker, so the next append overwrites it.
  write(end_, kEndMarker, "WRITE EODAD");
}

// The records are appended afresh from the first gap on, which never overtakes the reading.
void SpillFile::compress(const Visitor& moved) {
  end_ = 0;
  scan([&](Offset offset, ByteView record) {
    // Records before the first gap stay where they are. With a record of 100 bytes, a gap of 40
    // and a record of 60, the last one moves from 140 to 100.
    if (offset == end_ && pending_.empty()) {
      end_ += record.size();
      return;
    }
    moved(append(record), record);
    if (pending_.size() + kLongestRecord > kBatchSize) writePending("REWRITE");
  });
  writePending("REWRITE");
  write(end_, kEndMarker, "WRITE EODAD");
  // Cuts off the old entries behind the new end, here at 162 for the 160 bytes of data and the
  // marker.
  if (const int rc = file_.truncate(end_ + kEndMarker.size())) {
    failOnFile(Error::FileWrite, rc, "WRITE EODAD");
  }
  deadRecords_ = 0;
}

// Returns the end of the data.
SpillFile::Offset SpillFile::scan(const Visitor& visit) {
  Bytes batch(kBatchSize);
  ByteSpan unread;
  bool fileEnded = false;
  deadRecords_ = 0;
  for (Offset offset = 0;;) {
    // Refills from the current entry, so that a record of the greatest length is whole in the
    // buffer unless the file ends first.
    if (unread.size() < kLongestRecord && !fileEnded) {
      const os::ReadResult result = file_.readAt(offset, batch);
      if (result.error != 0) failOnFile(Error::FileRead, result.error, "GNXT");
      unread = ByteSpan(batch).first(result.count);
      fileEnded = result.count < batch.size();
    }
    if (unread.empty() || unread[0] == kEnd) return offset;

    std::size_t length = 1;
    // The first byte is enough to tell entries apart: a length of at most 8292 (0x2064) never
    // begins with 0xFE or 0xFF.
    if (unread[0] != kDead) {
      length = unread.size() < kHeaderSize ? 0 : loadBE<std::uint16_t>(unread, 0);
      if (length < kHeaderSize || length > std::min(unread.size(), kLongestRecord)) fail("GNXT");
      if (unread[kStateOffset] == kDead) {
        ++deadRecords_;
      } else {
        swapLength(unread);
        visit(offset, unread.first(length));
      }
    }
    unread = unread.subspan(length);
    offset += length;
  }
}

void SpillFile::write(Offset offset, ByteView bytes, std::string_view operation) {
  if (const int rc = file_.writeAt(offset, bytes)) failOnFile(Error::FileWrite, rc, operation);
}

void SpillFile::writePending(std::string_view operation) {
  write(end_, pending_, operation);
  end_ += pending_.size();
  pending_.clear();
}

void SpillFile::fail(std::string_view operation) const { g_abend_func(scb_, "CSA2A", operation); }

// A disk that fails, or is full, is told as such: it is no fault of the engine.
void SpillFile::failOnFile(Error code, int rc, std::string_view operation) const {
  std::string path;
  (void)g_fpath(scb_, pool_, path);
  g_abend_func(scb_, "CSA2A", operation, {code, std::move(path), fileFailureText(rc)});
}

}  // namespace orn
