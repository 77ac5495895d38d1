// The library service "recording": a document library with a status exit, steered through the files
// of its folder. See tests/support/recording_library.h.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/documents/library_exits.h"

namespace {

// One open document. openDocument hands it out as a bare pointer, and closeDocument takes it back
// and deletes it.
struct Document {
  std::ifstream file;
  int statusAtEnd = ORN_DOCUMENT_AVAILABLE;
};

// A missing, empty or non-numeric file leaves the number at 0, which the callers take for "nothing
// special asked for".
int numberIn(const std::string& path) {
  int number = 0;
  std::ifstream(path) >> number;
  return number;
}

// The library handle is the folder's path with a '/' at its end, so the other functions simply
// append a file name to it.
int openLibrary(const char*, size_t, const char* id, size_t length, void** library, char*) {
  *library = std::make_unique<std::string>(std::string(id, length) + "/").release();
  return 0;
}

void closeLibrary(void* library) {
  const std::unique_ptr<std::string> folder(static_cast<std::string*>(library));
}

int openDocument(void* library, const char* id, size_t length, void** handle, char* message) {
  const std::string path = *static_cast<std::string*>(library) + std::string(id, length);
  if (const int status = numberIn(path + ".answer")) {
    std::string(ORN_LIBRARY_MESSAGE_SIZE, '!').copy(message, ORN_LIBRARY_MESSAGE_SIZE);
    return status;
  }
  auto document = std::make_unique<Document>();
  document->file.open(path, std::ios::binary);
  if (!document->file) return ORN_DOCUMENT_GONE;
  if (const int status = numberIn(path + ".breaks")) document->statusAtEnd = status;
  *handle = document.release();
  return ORN_DOCUMENT_AVAILABLE;
}

int readDocument(void* handle, char* buffer, size_t capacity, size_t* length, char*) {
  auto& document = *static_cast<Document*>(handle);
  *length = document.file.read(buffer, static_cast<std::streamsize>(capacity)).gcount();
  // The last piece may be short: 10 bytes read with a capacity of 4 come as 4, 4 and 2. The call
  // after that reads nothing and answers the status at the end, which ".breaks" may have replaced.
  return *length > 0 ? ORN_DOCUMENT_AVAILABLE : document.statusAtEnd;
}

void closeDocument(void* handle) {
  const std::unique_ptr<Document> document(static_cast<Document*>(handle));
}

// A delivery that finds ".hold" takes it, opens and closes the pipe ".held", and goes on once the
// other end of the pipe ".go" has been closed.
void waitIfHeld(const std::string& folder) {
  // The rename both tests for ".hold" and uses it up, so one request holds a single delivery.
  if (std::rename((folder + ".hold").c_str(), (folder + ".taken").c_str()) != 0) return;
  // The open blocks until the test reads from the pipe, and the close is what the test's poll
  // notices. No byte is written.
  close(open((folder + ".held").c_str(), O_WRONLY));
  const int go = open((folder + ".go").c_str(), O_RDONLY);
  char byte = 0;
  while (read(go, &byte, 1) > 0) {
  }
  close(go);
}

int takeStatuses(void* library, uint32_t length, const unsigned char* items, int flag,
                 char* message) {
  const std::string& folder = *static_cast<std::string*>(library);
  // A refusal comes before the wait and the recording, so it neither uses up ".hold" nor leaves a
  // trace in ".deliveries".
  if (flag != 1 || std::filesystem::exists(folder + ".refuse")) {
    std::string("not now, thanks.").copy(message, ORN_STATUS_MESSAGE_SIZE);
    return 42;
  }
  waitIfHeld(folder);
  // Appends one record per delivery, its length in four bytes and then the items, which
  // takeDeliveries splits again by these lengths.
  std::ofstream deliveries(folder + ".deliveries", std::ios::binary | std::ios::app);
  deliveries.write(reinterpret_cast<const char*>(&length), sizeof length);
  deliveries.write(reinterpret_cast<const char*>(items), length);
  return 0;
}

constexpr OrnLibraryExits kExits = {ORN_LIBRARY_VERSION, openLibrary,   closeLibrary, openDocument,
                                    readDocument,        closeDocument, takeStatuses};

}  // namespace

const OrnLibraryExits* ornLibraryExits() { return &kExits; }
