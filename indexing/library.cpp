// An index's document library, tied to the index's settings and indexing messages.
#include "code/headers/indexing/library.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "code/headers/admin/environment.h"
#include "code/headers/indexing/index_interface.h"
#include "platform/documents/input_table_format.h"
#include "platform/os/clock.h"
#include "platform/services/buffer.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

constexpr int kTraceClass = 18;
constexpr int kOpenAttempts = 60;
constexpr unsigned kSecondsBetweenAttempts = 2;

// Other tasks of the process may soon close some of their files.
os::File openPatiently(const std::string& path) {
  os::File file;
  for (int attempt = 1;; ++attempt) {
    const int error = file.open(path, os::OpenMode::Read);
    if (error == 0) return file;
    // Only EMFILE, too many open files in the process, is worth waiting for; other errors raise at
    // once. 60 attempts have 59 waits of 2 seconds between them, so the call can block for about
    // 118 seconds before it gives up.
    if (error != EMFILE || attempt == kOpenAttempts) raise(Error::FileOpen, path);
    osSleepSeconds(kSecondsBetweenAttempts);
  }
}

}  // namespace

// Keeps pointers to the environment and to the error table of the index, so both must outlive
// their use here. newParserBuffer and addDocumentError follow these pointers and need this call
// first.
void KOVLibrary::init(KOVQZEnvironment& environment, const OsClFilename& libraryService,
                      KOVIndexInterface& index) {
  environment_ = &environment;
  errorTable_ = &index.get_errorTable();

  KOVLibraryInfo library;
  index.getLibraryInfo(library);
  DIT_info_t table;
  // Read before the base class is set up, so an unreadable input table raises before that step
  // begins.
  getDIT(index.getDataDirectory(), table);
  KOVCommLibrary::init(libraryService, index.get_indexID(), library.get_id(),
                       index.get_documentModel(), table);
}

void KOVLibrary::getDIT(const KOVLocation& dataDirectory, DIT_info_t& table) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "getDIT");
  const std::string path = dataDirectory + kInputTableFileName;
  trace.note("DIT:", path);

  os::File file = openPatiently(path);
  // The length field has 16 bits, so the header plus 65535 bytes holds the largest table and a
  // single read is enough.
  Bytes content(kInputTableHeaderSize + UINT16_MAX);
  const os::ReadResult read = file.readAt(0, content);
  if (read.error != 0) raise(Error::FileRead, path);
  // Cut to what was really read, so that the checks below do not take the unused zeros of the
  // buffer for file content.
  content.resize(read.count);

  const ByteView body = inputTableBody(content, path);
  const auto length = loadLE<std::uint16_t>(content, kInputTableLengthOffset);
  // The file may hold more than the stated length but not less. With a length of 200, a body of
  // 180 bytes is refused, and of a body of 220 the first 200 are taken.
  if (length > body.size()) raise(Error::FileRead, path);
  if (file.close() != 0) raise(Error::FileClose, path);
  // The caller's table changes only here, after the checks and the close have succeeded. The body
  // is a view, so the content must stay unchanged up to this copy.
  table.body.assign(body.begin(), body.begin() + length);
}

void KOVLibrary::sendToExit(const KOVNormalBuffer& items, int flag) const {
  const ByteView bytes = items.getSegment();
  std::array<char, ORN_STATUS_MESSAGE_SIZE + 1> message{};  // with a zero behind it
  const int result = get_pFunctionPtrs()->takeStatuses(
      get_handle(), static_cast<std::uint32_t>(bytes.size()), bytes.data(), flag, message.data());
  // Any result but 0 becomes an exception that carries the code and the text the exit left in the
  // buffer.
  if (result != 0) raise(Error::LibraryFailed, result, message.data());
}

std::uint16_t KOVLibrary::copyText(const char* text, std::uint16_t length,
                                   std::unique_ptr<char[]>& copy, std::uint16_t& copyLength) const {
  // The sum is formed as an int, so a length of 65535 gives 65536 and does not wrap. make_unique
  // zeroes the block, which leaves a zero behind the text; the returned length does not count it.
  auto block = std::make_unique<char[]>(length + 1);
  std::copy_n(text, length, block.get());
  // Replaces, and so frees, whatever block the caller's pointer held before.
  copy = std::move(block);
  copyLength = length;
  return length;
}

std::unique_ptr<KOVParserBuffer> KOVLibrary::newParserBuffer() const {
  const KOVSettings& settings = environment_->get_settings();
  return std::make_unique<KOVParserBuffer>(settings.get_bufferSegmentSize(),
                                           settings.get_bufferSegmentCount(),
                                           &settings.get_workPath());
}

void KOVLibrary::addDocumentError(const KOVDocumentID& id, const char* reason, const char* text) {
  errorTable_->add(id, reason, text);
}

}  // namespace orn
