// The files in an index's data directory.
#include "code/eheaders/file_access.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "code/headers/admin/master_entry.h"

namespace orn {
namespace {

// Opens, reads, writes and measures the files of an index, and reports each outcome as a code that
// is 0 on success. The ways of opening differ in their mode and share one path to the data
// directory. Reads and writes name their offset, and fileFailureText() puts a failure into words.
int openInDataDirectory(std::string_view name, std::uint16_t indexNumber, os::OpenMode mode,
                        os::File& file) {
  return file.open(dataDirectoryOf(indexNumber).append(name), mode);
}

// Shared by the whole process. It affects files that fioopenr() opens after it is set, not those
// already open.
std::atomic<bool> readsThroughMappings = false;

}  // namespace

std::string dataDirectoryOf(std::uint16_t indexNumber) {
  return std::string(KOVMtEntryAccess::get_entry(indexNumber).get_dataPath().view());
}

int fioopenc(std::string_view name, std::uint16_t indexNumber, os::File& file) {
  return openInDataDirectory(name, indexNumber, os::OpenMode::Truncate, file);
}

void readThroughMappings() { readsThroughMappings.store(true); }

int fioopenr(std::string_view name, std::uint16_t indexNumber, os::File& file) {
  const int rc = openInDataDirectory(name, indexNumber, os::OpenMode::Read, file);
  if (rc == 0 && readsThroughMappings.load()) file.mapForReading();
  return rc;
}

// A file has no position, so it is the writes that say "at the end".
int fioopenw(std::string_view name, std::uint16_t indexNumber, os::File& file) {
  return fioopenu(name, indexNumber, file);
}

int fioopenu(std::string_view name, std::uint16_t indexNumber, os::File& file) {
  return openInDataDirectory(name, indexNumber, os::OpenMode::ReadWrite, file);
}

int fioread(std::uint64_t offset, ByteSpan into, const os::File& file) {
  const os::ReadResult result = file.readAt(offset, into);
  if (result.error != 0) return result.error;
  if (result.count == into.size()) return 0;
  // Nothing at all is the end of the file, while a part is a record cut short; callers treat the
  // two differently.
  return result.count == 0 ? kEndOfFile : kShortRead;
}

int fiowrite(std::uint32_t& offset, ByteView bytes, os::File& file) {
  // The offset is the caller's own variable, so an append also tells where the bytes went.
  if (offset == kAtEnd) {
    if (const int rc = fiolength(offset, file)) return rc;
  }
  // Keeps the end of the written bytes within kAtEnd, the limit that fiolength() sets too.
  if (bytes.size() > kAtEnd - offset) return EFBIG;
  const int rc = file.writeAt(offset, bytes);
  return rc == ENOSPC ? kShortWrite : rc;
}

int fiolength(std::uint32_t& size, const os::File& file) {
  const std::optional<std::uint64_t> length = file.size();
  if (!length) return kFileFailed;
  if (*length > kAtEnd) return EFBIG;
  size = static_cast<std::uint32_t>(*length);
  return 0;
}

int fioclose(os::File& file) { return file.close(); }

std::string fileFailureText(int rc) {
  // Undoes the mapping in fiowrite(), so that a full disk gets the system's own text. The other
  // special codes have none and give an empty string.
  if (rc == kShortWrite) rc = ENOSPC;
  if (rc <= 0 || rc == kShortRead || rc == kEndOfFile) return {};
  const char* text = strerrordesc_np(rc);
  return text != nullptr ? text : "error " + std::to_string(rc);
}

}  // namespace orn
