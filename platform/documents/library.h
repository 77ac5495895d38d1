// The document library of an index, loaded and called through its table of exits.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/documents/document_status.h"
#include "platform/documents/parser_buffer.h"
#include "platform/os/file_name.h"
#include "platform/services/strings.h"
#include "platform/services/values.h"

namespace orn {

class DocumentRules;
class KOVDocumentModel;
class KOVNormalBuffer;
class TextReader;

// The body of an index's document input table.
struct DIT_info_t {
  Bytes body;
};

// The library that serves the files below a folder; its library id is that folder.
inline constexpr std::string_view kFilesLibrary = "files";

// The file in which the installation would have the library of that name.
std::string documentLibraryPath(const std::string& service);

// A document that the library holds open.
using DocumentHandle = void*;

// One thread at a time may use it. Everything but `init` and `isInit` needs it initialised.
class KOVCommLibrary {
 public:
  KOVCommLibrary(const KOVCommLibrary&) = delete;
  KOVCommLibrary& operator=(const KOVCommLibrary&) = delete;

  // Loads lib/orn/SERVICE.so of the installation, in place of any library loaded before. The
  // service is a bare name: it comes from a client, so a path is refused. `model` is null for an
  // index without one, and must outlive this object.
  //
  // Raises Error::LibraryService when there is no such library, 504 when it refuses the library
  // id, and 1002 for a damaged table.
  void init(const OsClFilename& service, const KOVIndexID& index, const KOVLibID& libraryId,
            const KOVDocumentModel* model, const DIT_info_t& table);
  bool isInit() const { return loaded_ != nullptr; }

  const OrnLibraryExits* get_pFunctionPtrs() const;
  bool hasStatusExit() const { return get_pFunctionPtrs()->takeStatuses != nullptr; }

  // A document that is Available has a handle and must be closed. After any other status `answer`
  // holds the library's explanation, if it gave one.
  DocumentStatus accessDoc(const KOVDocumentID& id, KOVVarChar& answer,
                           DocumentHandle& handle) const;
  // Adds the document's bytes to `content`.
  DocumentStatus readDoc(DocumentHandle handle, KOVParserBuffer& content, KOVVarChar& answer) const;
  void closeDoc(DocumentHandle handle) const;
  // True only when the library says that the document no longer exists.
  bool isGone(const KOVDocumentID& id) const;

  const DocumentRules& rules() const;
  // The buffers through which one document after the other is read.
  TextReader& reader();

  // What the owner of the library supplies.
  virtual void sendToExit(const KOVNormalBuffer& items, int flag) const = 0;
  virtual std::uint16_t copyText(const char* text, std::uint16_t length,
                                 std::unique_ptr<char[]>& copy,
                                 std::uint16_t& copyLength) const = 0;
  virtual std::unique_ptr<KOVParserBuffer> newParserBuffer() const = 0;
  virtual void addDocumentError(const KOVDocumentID& id, const char* reason, const char* text) = 0;

 protected:
  KOVCommLibrary();
  ~KOVCommLibrary();

  void* get_handle() const;

 private:
  struct Loaded;
  std::unique_ptr<Loaded> loaded_;
};

}  // namespace orn
