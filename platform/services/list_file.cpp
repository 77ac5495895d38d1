// The record file. Every record, the header included, stands in a frame:
//
//   length    4 bytes, of the record alone
//   check     4 bytes, the length with every bit turned: it tells damage from an unfinished append
//   mark      1 byte, 'V' valid or 'R' removed
//   record
#include "platform/services/list_file.h"

#include <limits>

namespace orn {
namespace {

constexpr std::int32_t kMarkOffset = 8;
constexpr std::int32_t kFrameSize = 9;
constexpr char kValid = 'V';
constexpr char kRemoved = 'R';
constexpr std::uint64_t kLargestFile = std::numeric_limits<std::int32_t>::max();

void putFramed(KOVMediaInterface& media, ByteView record) {
  const std::uint32_t length = record.size();
  media.put(length);
  media.put(~length);
  media.put(kValid);
  media.putBytes(record);
}

}  // namespace

KOVListFile::KOVListFile(const KOVLocation& location, std::string_view name) : fileName_(name) {
  set_location(location);
}

void KOVListFile::openRO() { open(os::OpenMode::Read, Error::FileOpen); }
void KOVListFile::openRW() { open(os::OpenMode::ReadWrite, Error::FileOpen); }
void KOVListFile::openAppend() { open(os::OpenMode::ReadWrite, Error::FileOpenForAppend); }

void KOVListFile::open(os::OpenMode mode, Error failure) {
  if (!stream_.open(mode)) raise(failure, path());
  size_ = std::min(stream_.size(), kLargestFile);
  offset_ = 0;
  end_ = -1;
  valid_ = atEnd_ = changed_ = false;
}

void KOVListFile::close() {
  const bool synced = !std::exchange(changed_, false) || stream_.sync();
  if (!stream_.close() || !synced) raise(Error::FileClose, path());
}

// Leaves the stream at the record, all of which is in the file.
bool KOVListFile::readFrame(std::int32_t offset, std::uint32_t& length) {
  valid_ = false;
  const std::uint64_t recordStart = std::uint64_t(offset) + kFrameSize;
  atEnd_ = offset >= 0 && recordStart > size_;
  if (offset < 0 || atEnd_ || !stream_.seek(offset)) return false;

  length = stream_.get<std::uint32_t>();
  const auto check = stream_.get<std::uint32_t>();
  const auto mark = stream_.get<char>();
  if (stream_.fail() || check != ~length || (mark != kValid && mark != kRemoved)) return false;
  atEnd_ = recordStart + length > size_;
  valid_ = !atEnd_ && mark == kValid;
  return !atEnd_;
}

bool KOVListFile::readBody() {
  std::uint32_t length = 0;
  if (!readFrame(offset_, length)) return false;
  stream_.getBytes(body_.reset(length));
  offset_ += kFrameSize + length;
  return !stream_.fail();
}

bool KOVListFile::read(KOVPersistency& record) {
  if (!readBody()) return false;
  record.read(body_);
  return !body_.fail();
}

bool KOVListFile::read(KOVPersistency& record, std::int32_t offset) {
  offset_ = offset;
  return read(record);
}

// Finds the end of the last whole record, and cuts off what follows it.
bool KOVListFile::findEnd() {
  std::int32_t end = 0;
  for (std::uint32_t length = 0; readFrame(end, length);) end += kFrameSize + length;
  if (!atEnd_ || end == 0) return false;
  if (std::uint64_t(end) < size_ && !stream_.truncate(end)) return false;
  size_ = end_ = end;
  return true;
}

bool KOVListFile::encode(const KOVPersistency& record) {
  body_.reset();
  record.write(body_);
  return !body_.fail();
}

bool KOVListFile::putRecordAt(std::int32_t offset) {
  changed_ = true;
  offset_ = offset;
  stream_.seek(offset);
  putFramed(stream_, body_.bytes());
  return !stream_.fail();
}

bool KOVListFile::write(const KOVPersistency& record) {
  if (!encode(record) || (end_ < 0 && !findEnd())) return false;
  const std::uint64_t newEnd = end_ + kFrameSize + body_.bytes().size();
  if (newEnd > kLargestFile || !putRecordAt(end_)) return false;
  size_ = end_ = newEnd;
  return true;
}

bool KOVListFile::write(const KOVPersistency& record, std::int32_t offset) {
  std::uint32_t length = 0;
  return encode(record) && readFrame(offset, length) && length == body_.bytes().size() &&
         putRecordAt(offset) && stream_.flush();
}

bool KOVListFile::removeAt(std::int32_t offset) {
  std::uint32_t length = 0;
  if (!readFrame(offset, length)) return false;
  changed_ = true;
  stream_.seek(offset + kMarkOffset);
  stream_.put(kRemoved);
  return stream_.flush();
}

void KOVListFile::iCreate(const KOVPersistency& header) {
  stream_.close();
  const bool encoded = encode(header);
  MemoryMedia content;
  putFramed(content, body_.bytes());
  if (!encoded || os::replaceFile(path(), content.bytes()) != 0) raise(Error::FileCreate, path());
}

void KOVListFile::iSkipHeader() {
  rewind();
  if (!readBody()) raise(Error::FileRead, path());
}

void KOVListFile::iCompress() {
  openRO();
  MemoryMedia kept;
  while (readBody()) {
    if (valid_) putFramed(kept, body_.bytes());
  }
  stream_.close();
  if (!atEnd_ || kept.bytes().empty()) raise(Error::FileRead, path());
  if (kept.bytes().size() == size_) return;
  if (os::replaceFile(path(), kept.bytes()) != 0) raise(Error::FileWrite, path());
}

}  // namespace orn
