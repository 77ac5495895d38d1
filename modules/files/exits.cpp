// The library service "files": the library id is an absolute folder, its documents are the files
// below it. It stands on the C interface alone, like a library written outside this project.
#include <cerrno>
#include <memory>
#include <new>

#include "modules/files/folder.h"
#include "platform/documents/library_exits.h"

namespace orn::files {
namespace {

// Offers Folder and Document through a table of C functions. openLibrary hands out a Folder as an
// opaque pointer, openDocument uses it to hand out a Document, and the close functions take these
// objects back and delete them. An Outcome is split into a returned status and a message copied to
// the caller's buffer.
void say(std::string_view text, char* message) { text.copy(message, ORN_LIBRARY_MESSAGE_SIZE); }

int report(const Outcome& outcome, char* message) {
  say(outcome.message, message);
  return outcome.status;
}

int openLibrary(const char* /*indexId*/, size_t /*indexIdLength*/, const char* libraryId,
                size_t libraryIdLength, void** library, char* message) try {
  const std::string_view path(libraryId, libraryIdLength);
  // A zero byte would cut the path short at the system call: "/a", zero, "b" would open "/a".
  if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) {
    say("the library id is not an absolute path", message);
    return EINVAL;
  }
  *library = std::make_unique<Folder>(std::string(path)).release();
  return 0;
} catch (const std::bad_alloc&) {
  // Exceptions must not cross the C interface, so a lack of memory becomes a status.
  return ENOMEM;
}

void closeLibrary(void* library) {
  const std::unique_ptr<Folder> folder(static_cast<Folder*>(library));
}

int openDocument(void* library, const char* id, size_t idLength, void** document,
                 char* message) try {
  auto file = std::make_unique<Document>();
  const Outcome outcome = static_cast<Folder*>(library)->open({id, idLength}, *file);
  // Ownership passes to the caller only on success; otherwise the Document is deleted here.
  if (outcome.ok()) *document = file.release();
  return report(outcome, message);
} catch (const std::bad_alloc&) {
  // The same status that other shortages get when a file is opened.
  return ORN_DOCUMENT_NOT_NOW;
}

int readDocument(void* document, char* buffer, size_t capacity, size_t* length, char* message) {
  // The Document keeps its position, so repeated calls deliver the file piece by piece; success
  // with length 0 marks the end.
  return report(static_cast<Document*>(document)->read({buffer, capacity}, *length), message);
}

void closeDocument(void* document) {
  const std::unique_ptr<Document> file(static_cast<Document*>(document));
}

constexpr OrnLibraryExits kExits = {
    .version = ORN_LIBRARY_VERSION,
    .openLibrary = openLibrary,
    .closeLibrary = closeLibrary,
    .openDocument = openDocument,
    .readDocument = readDocument,
    .closeDocument = closeDocument,
    .takeStatuses = nullptr,
};

}  // namespace
}  // namespace orn::files

// The table is a constant that lasts as long as the program, so the caller must not free it.
const OrnLibraryExits* ornLibraryExits() { return &orn::files::kExits; }
