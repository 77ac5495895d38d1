// The buffered file, and helpers for directories.
#include "platform/services/file_stream.h"

#include <algorithm>
#include <cerrno>

namespace orn {

bool KOVFstream::open(os::OpenMode mode, std::optional<os::ShareMode> share) {
  close();
  clear();
  position_ = bufferStart_ = buffered_ = 0;
  lostWrite_ = false;
  writable_ = mode != os::OpenMode::Read;
  mayBeNew_ = writable_ && mode != os::OpenMode::ReadWrite;
  return succeeded(file_.open(name_, mode, share));
}

bool KOVFstream::close() {
  if (!isOpen()) return true;
  flush();
  buffered_ = 0;
  return succeeded(file_.close()) && !lostWrite_;
}

void KOVFstream::clear() {
  clearFail();
  eof_ = false;
  error_ = 0;
}

bool KOVFstream::succeeded(int error) {
  if (error == 0) return true;
  error_ = error;
  setFail();
  return false;
}

bool KOVFstream::written(int error) {
  lostWrite_ |= error != 0;
  return succeeded(error);
}

ByteSpan KOVFstream::buffer() {
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
  return {buffer_.get(), kBufferSize};
}

void KOVFstream::putBytes(ByteView bytes) {
  if (!isOpen() || !writable_) succeeded(EBADF);
  lostWrite_ |= fail();
  while (!bytes.empty() && !fail()) {
    if (!dirty_ || position_ != bufferStart_ + buffered_ || buffered_ == kBufferSize) {
      if (!flush()) return;
      bufferStart_ = position_;
      buffered_ = 0;
      dirty_ = true;
    }
    const std::size_t count = std::min(bytes.size(), kBufferSize - buffered_);
    storeBytes(buffer(), buffered_, bytes.first(count));
    buffered_ += count;
    position_ += count;
    bytes = bytes.subspan(count);
  }
}

// Has the buffer hold the byte at the position; false at the end of the file.
bool KOVFstream::fillBuffer() {
  if (fail()) return false;
  if (position_ >= bufferStart_ && position_ < bufferStart_ + buffered_) return true;
  if (!flush()) return false;
  const os::ReadResult result = file_.readAt(position_, buffer());
  bufferStart_ = position_;
  buffered_ = result.count;
  eof_ = result.error == 0 && result.count == 0;
  return succeeded(result.error) && !eof_;
}

ByteView KOVFstream::bufferedAhead() {
  return buffer().first(buffered_).subspan(position_ - bufferStart_);
}

std::size_t KOVFstream::readSome(ByteSpan bytes) {
  std::size_t done = 0;
  while (done < bytes.size() && fillBuffer()) {
    const ByteView ahead = bufferedAhead();
    const std::size_t count = std::min(bytes.size() - done, ahead.size());
    storeBytes(bytes, done, ahead.first(count));
    position_ += count;
    done += count;
  }
  return done;
}

void KOVFstream::getBytes(ByteSpan bytes) {
  if (readSome(bytes) == bytes.size()) return;
  std::fill(bytes.begin(), bytes.end(), 0);
  setFail();
}

bool KOVFstream::getline(std::string& line) {
  line.clear();
  const std::uint64_t start = position_;
  for (bool ended = false; !ended && fillBuffer();) {
    const std::string_view ahead = asText(bufferedAhead());
    const std::string_view part = ahead.substr(0, ahead.find('\n'));
    ended = part.size() < ahead.size();
    line += part;
    position_ += part.size() + (ended ? 1 : 0);
  }
  if (line.ends_with('\r')) line.pop_back();
  return position_ > start && !fail();
}

bool KOVFstream::flush() {
  if (std::exchange(dirty_, false) &&
      !written(file_.writeAt(bufferStart_, buffer().first(buffered_)))) {
    buffered_ = 0;
  }
  return !fail();
}

bool KOVFstream::sync() {
  if (!flush() || !written(file_.sync())) return false;
  return !std::exchange(mayBeNew_, false) || written(os::syncParentDirectory(name_));
}

bool KOVFstream::truncate(std::uint64_t size) {
  if (!flush()) return false;
  buffered_ = 0;
  return written(file_.truncate(size));
}

bool KOVFstream::seek(std::uint64_t position) {
  if (!isOpen()) succeeded(EBADF);
  if (fail()) return false;
  position_ = position;
  eof_ = false;
  return true;
}

bool KOVFstream::seekEnd() { return seek(size()); }

std::uint64_t KOVFstream::size() {
  if (!isOpen()) return os::fileSize(name_).value_or(0);
  const std::optional<std::uint64_t> onDisk = file_.size();
  if (!onDisk) succeeded(EIO);
  return std::max(onDisk.value_or(0), dirty_ ? bufferStart_ + buffered_ : 0);
}

bool KOVFstream::remove() { return succeeded(os::removeFile(name_)); }

bool KOVFstream::rename(const std::string& newName) {
  return succeeded(os::renameFile(name_, newName));
}

void KOVDirectoryService::create(const KOVLocation& directory) {
  if (os::makeDirectories(directory.str()) != 0) raise(Error::FileCreate, directory);
}

void KOVDirectoryService::copyFile(const std::string& from, const std::string& to) {
  std::string content;
  if (os::readWholeFile(from, content) != 0) raise(Error::FileRead, from);
  if (os::replaceFile(to, asBytes(content)) != 0) raise(Error::FileWrite, to);
}

}  // namespace orn
