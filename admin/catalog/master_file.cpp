// The master file, and the entries of its shared index.
#include "code/headers/admin/master_file.h"

#include <ostream>

#include "code/headers/admin/settings.h"
#include "platform/services/scope_guard.h"

namespace orn {

std::ostream& operator<<(std::ostream& out, const KOVShMtFileIndexEntry& entry) {
  out << "=============== KOVShMtFileIndexEntry ==================\n";
  out << " index name          : " << entry.get_indexID().view() << '\n';
  out << " indicator           : " << entry.get_indicator() << '\n';
  out << " offset              : " << entry.get_offset() << '\n';
  out << " slot                : " << entry.get_slot() << '\n';
  return out;
}

KOVMtFile::KOVMtFile() : KOVListFile(KOVLocation(), kMasterFileName) {}

auto KOVMtFile::closeOnExit() {
  return ScopeExit([this] { close(); });
}

// What was written reaches the disk only when the file is closed, so that is where writing fails.
void KOVMtFile::finishWrite(bool written) {
  try {
    close();
  } catch (const KOVException&) {
    written = false;
  }
  if (!written) raise(Error::FileWrite, path());
}

void KOVMtFile::create() {
  const KOVShMtHeaderEntry header;
  iCreate(Persistent(header));
}

bool KOVMtFile::find(const KOVShMtEntry& entry) {
  rewind();
  skipHeader();
  for (KOVShMtEntry stored; read(Persistent(stored));) {
    if (isValid() && stored.get_indexID() == entry.get_indexID()) return true;
  }
  get_fstream().clear();
  return false;
}

KOVShMtHeaderEntry KOVMtFile::readHeader() {
  open(os::OpenMode::Read, Error::FileRead);  // a file that is not there has no header either
  const auto closing = closeOnExit();
  KOVShMtHeaderEntry header;
  if (!read(Persistent(header))) raise(Error::FileRead, path());
  return header;
}

KOVShMtEntry KOVMtFile::readEntry(std::int32_t offset) {
  openRO();
  const auto closing = closeOnExit();
  KOVShMtEntry entry;
  if (!read(Persistent(entry), offset)) raise(Error::FileRead, path());
  return entry;
}

void KOVMtFile::forEachEntry(const std::function<void(const KOVShMtEntry&, std::int32_t)>& visit) {
  openRO();
  const auto closing = closeOnExit();
  skipHeader();
  KOVShMtEntry entry;
  for (std::int32_t offset = get_offset(); read(Persistent(entry)); offset = get_offset()) {
    visit(entry, offset);
  }
  if (!atEnd()) raise(Error::FileRead, path());
}

std::int32_t KOVMtFile::appendEntry(const KOVShMtEntry& entry) {
  openAppend();
  const bool written = write(Persistent(entry));
  const std::int32_t offset = get_offset();
  // A record that only failed to be synced would come to life at the next start.
  const ScopeFailure takeBack([&] {
    if (written) cutOff(offset);
  });
  finishWrite(written);
  return offset;
}

void KOVMtFile::cutOff(std::int32_t offset) const {
  os::File file;
  if (file.open(path(), os::OpenMode::ReadWrite) == 0 && file.truncate(offset) == 0) {
    (void)file.sync();
  }
}

void KOVMtFile::rewriteEntry(const KOVShMtEntry& entry, std::int32_t offset) {
  openRW();
  finishWrite(write(Persistent(entry), offset));
}

void KOVMtFile::removeEntry(std::int32_t offset) {
  openRW();
  finishWrite(removeAt(offset));
}

}  // namespace orn
