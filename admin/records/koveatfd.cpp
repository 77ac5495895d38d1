// The admin file of an index.
//
// It is opened without a share mode. The element lock keeps its users apart already, and a killed
// process gives that lock up before its files, so a share mode would only fail the next in line.
#include "code/headers/admin/admin_file.h"

namespace orn {
namespace {

Bytes bytesOf(const KOVPersistency& record) {
  MemoryMedia media;
  record.write(media);
  return media.bytes();
}

}  // namespace

void KOVAtFileHeader::write(KOVMediaInterface& media) const {
  media.put(release_);
  media.put(version_);
}

void KOVAtFileHeader::read(KOVMediaInterface& media) {
  media.get(release_);
  media.get(version_);
}

KOVAtFile::KOVAtFile(const KOVLocation& directory, const char* fileName)
    : stream_(directory + fileName), backupName_(directory + kAdminBackupFileName) {}

void KOVAtFile::init() { checkHeader(os::OpenMode::ReadWrite); }

void KOVAtFile::initForReading() { checkHeader(os::OpenMode::Read); }

void KOVAtFile::checkHeader(os::OpenMode mode) {
  if (!stream_.open(mode)) raise(Error::FileOpen, name());
  KOVAtFileHeader header;
  header.read(stream_);
  if (stream_.fail()) raise(Error::FileWrite, name());
  if (!header.isKnown()) raise(Error::AdminFileHeader);
  closeBehindHeader();
}

void KOVAtFile::create() {
  if (!stream_.open(os::OpenMode::Truncate)) raise(Error::FileCreate, name());
  KOVAtFileHeader().write(stream_);
  if (!stream_.flush()) raise(Error::FileWrite, name());
  closeBehindHeader();
}

void KOVAtFile::closeBehindHeader() {
  entryOffset_ = stream_.tell();
  if (!stream_.close()) raise(Error::FileClose, name());
}

std::uint64_t KOVAtFile::createBackupFile(os::File& backup) const {
  if (backup.open(backupName_, os::OpenMode::Truncate) != 0) raise(Error::FileCreate, backupName_);
  const Bytes header = bytesOf(KOVAtFileHeader());
  if (backup.writeAt(0, header) != 0) raise(Error::FileWrite, backupName_);
  return header.size();
}

bool KOVAtFile::write(const KOVPersistency& entry) {
  os::File backup;
  entryOffset_ = createBackupFile(backup);
  return backup.writeAt(entryOffset_, bytesOf(entry)) == 0 && backup.sync() == 0 &&
         backup.close() == 0 && os::renameFile(backupName_, name()) == 0;
}

bool KOVAtFile::read(KOVPersistency& entry) {
  if (!stream_.open(os::OpenMode::Read)) return false;
  stream_.seek(entryOffset_);
  entry.read(stream_);
  const bool complete = !stream_.fail();
  return stream_.close() && complete;
}

}  // namespace orn
