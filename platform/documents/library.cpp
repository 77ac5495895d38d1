// The document library of an index, loaded and called through its table of exits.
#include "platform/documents/library.h"

#include <dlfcn.h>

#include <array>

#include "platform/documents/document_rules.h"
#include "platform/documents/text_reader.h"

namespace orn {
namespace {

constexpr char kLibraryFolder[] = "lib/orn/";
constexpr char kEntryPoint[] = "ornLibraryExits";

// One byte more than a library may fill, so that it always ends with a zero.
using Message = std::array<char, ORN_LIBRARY_MESSAGE_SIZE + 1>;

struct Unload {
  void operator()(void* object) const { ::dlclose(object); }
};
using SharedObject = std::unique_ptr<void, Unload>;

SharedObject load(const std::string& service) {
  using namespace std::string_view_literals;
  if (service.empty() || service.find_first_of("/\\\0"sv) != std::string::npos) {
    raise(Error::LibraryService, service);
  }
  const std::string path = documentLibraryPath(service);
  SharedObject object(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!object) raise(Error::LibraryService, service, ::dlerror());
  return object;
}

const OrnLibraryExits& exitsOf(const SharedObject& object, const std::string& service) {
  const auto entry =
      reinterpret_cast<decltype(&ornLibraryExits)>(::dlsym(object.get(), kEntryPoint));
  const OrnLibraryExits* exits = entry != nullptr ? entry() : nullptr;
  const bool complete = exits != nullptr && exits->version == ORN_LIBRARY_VERSION &&
                        exits->openLibrary && exits->closeLibrary && exits->openDocument &&
                        exits->readDocument && exits->closeDocument;
  if (!complete) raise(Error::LibraryService, service, "it has no usable table of exits");
  return *exits;
}

DocumentStatus statusOf(int result, const Message& message, KOVVarChar& answer) {
  if (result == ORN_DOCUMENT_AVAILABLE) return DocumentStatus::Available;
  answer = KOVVarChar(std::string_view(message.data()));
  const bool fits = result >= 0 && result <= UINT16_MAX;
  return fits ? static_cast<DocumentStatus>(result) : DocumentStatus::Unreadable;
}

}  // namespace

std::string documentLibraryPath(const std::string& service) {
  return os::installationDirectory() + kLibraryFolder + service + ".so";
}

struct KOVCommLibrary::Loaded {
  Loaded(const std::string& service, const KOVIndexID& index, const KOVLibID& libraryId,
         DocumentRules indexRules)
      : object(load(service)), exits(exitsOf(object, service)), rules(std::move(indexRules)) {
    Message message{};
    const int result =
        exits.openLibrary(index.get_value(), index.get_length(), libraryId.get_value(),
                          libraryId.get_length(), &handle, message.data());
    if (result != 0) raise(Error::LibraryFailed, result, message.data());
  }
  Loaded(const Loaded&) = delete;
  ~Loaded() { exits.closeLibrary(handle); }

  SharedObject object;
  const OrnLibraryExits& exits;
  void* handle = nullptr;
  DocumentRules rules;
  std::optional<TextReader> reader;
};

KOVCommLibrary::KOVCommLibrary() = default;
KOVCommLibrary::~KOVCommLibrary() = default;

void KOVCommLibrary::init(const OsClFilename& service, const KOVIndexID& index,
                          const KOVLibID& libraryId, const KOVDocumentModel* model,
                          const DIT_info_t& table) {
  loaded_.reset();
  loaded_ =
      std::make_unique<Loaded>(service.text(), index, libraryId, DocumentRules(table.body, model));
}

const OrnLibraryExits* KOVCommLibrary::get_pFunctionPtrs() const { return &loaded_->exits; }

void* KOVCommLibrary::get_handle() const { return loaded_->handle; }

const DocumentRules& KOVCommLibrary::rules() const { return loaded_->rules; }

TextReader& KOVCommLibrary::reader() {
  if (!loaded_->reader) loaded_->reader.emplace(newParserBuffer());
  return *loaded_->reader;
}

DocumentStatus KOVCommLibrary::accessDoc(const KOVDocumentID& id, KOVVarChar& answer,
                                         DocumentHandle& handle) const {
  Message message{};
  const int result = loaded_->exits.openDocument(loaded_->handle, id.get_value(), id.get_length(),
                                                 &handle, message.data());
  return statusOf(result, message, answer);
}

DocumentStatus KOVCommLibrary::readDoc(DocumentHandle handle, KOVParserBuffer& content,
                                       KOVVarChar& answer) const {
  for (;;) {
    const std::span<char> room = content.room();
    std::size_t length = 0;
    Message message{};
    const int result =
        loaded_->exits.readDocument(handle, room.data(), room.size(), &length, message.data());
    if (result != ORN_DOCUMENT_AVAILABLE || length == 0) return statusOf(result, message, answer);
    if (length > room.size()) return DocumentStatus::Unreadable;
    content.added(length);
  }
}

void KOVCommLibrary::closeDoc(DocumentHandle handle) const { loaded_->exits.closeDocument(handle); }

bool KOVCommLibrary::isGone(const KOVDocumentID& id) const {
  KOVVarChar answer;
  DocumentHandle handle = nullptr;
  const DocumentStatus status = accessDoc(id, answer, handle);
  if (status == DocumentStatus::Available) closeDoc(handle);
  return status == DocumentStatus::Gone;
}

}  // namespace orn
