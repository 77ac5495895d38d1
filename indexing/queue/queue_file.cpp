// A file in the format of the queue, whose operations raise the file errors with its name.
#include "indexing/queue/queue_file.h"

#include <algorithm>
#include <cerrno>

#include "platform/os/clock.h"

namespace orn {
namespace {

// A process that is killed loses the queue's lock a moment before its files are closed.
constexpr os::Milliseconds kWaitForLastUser{10'000};

}  // namespace

QueueFile::QueueFile(const std::string& path, os::OpenMode mode, os::ShareMode share, Error failure)
    : stream_(path) {
  os::waitUntil(kWaitForLastUser,
                [&] { return stream_.open(mode, share) || stream_.error() != EBUSY; });
  if (!stream_.isOpen()) raise(failure, path);
}

void QueueFile::seek(std::uint64_t position) {
  stream_.seek(position);
  check(Error::FileSeek);
}

IQHeader QueueFile::readHeader() {
  seek(0);
  IQHeader header;
  header.read(stream_);
  check(Error::FileRead);
  return header;
}

void QueueFile::writeHeader(const IQHeader& header) {
  // What is buffered goes first, so that its failure is one of writing and not of positioning.
  stream_.flush();
  check(Error::FileWrite);
  seek(0);
  header.write(stream_);
  stream_.flush();
  check(Error::FileWrite);
}

bool QueueFile::read(IQIntern& record) {
  const std::uint64_t start = position();
  record.read(stream_);
  if (!stream_.fail()) return true;
  if (!stream_.eof()) raise(Error::FileRead, stream_.name());
  stream_.clear();
  // No kill leaves an end record behind an unfinished one: a damaged length has swallowed it.
  if (start < size() && closingTime()) raise(Error::QueueUnknownRecord);
  return false;
}

void QueueFile::write(const IQIntern& record) {
  record.write(stream_);
  check(Error::FileWrite);
}

std::optional<KOVTime16> QueueFile::closingTime() {
  std::array<std::uint8_t, IQIntern::kEndRecordSize> last{};
  const std::uint64_t end = size();
  if (end < IQHeader::kSize + last.size()) return std::nullopt;
  seek(end - last.size());
  stream_.getBytes(last);
  check(Error::FileRead);
  return IQIntern::timeOfEndRecord(last);
}

void QueueFile::truncate(std::uint64_t size) {
  stream_.truncate(size);
  check(Error::FileWrite);
}

void QueueFile::sync() {
  stream_.sync();
  check(Error::FileWrite);
}

void QueueFile::close() {
  stream_.flush();
  check(Error::FileWrite);
  if (!stream_.close()) raise(Error::FileClose, stream_.name());
}

void QueueFile::check(Error failure) const {
  if (stream_.fail()) raise(failure, stream_.name());
}

KOVTime16 batchTimeAfter(const KOVTime16& newest) {
  const KOVTime16 time(std::max(KOVTime::now(), KOVTime(newest.time().microseconds() + 1)));
  if (time < newest) raise(Error::QueueUnknownRecord);  // the digits have run out
  return time;
}

}  // namespace orn
