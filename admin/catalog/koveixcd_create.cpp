// The index catalog: creating an index.
#include <algorithm>
#include <optional>

#include "admin/catalog/catalog_lock.h"
#include "admin/catalog/directory_place.h"
#include "admin/catalog/index_files.h"
#include "code/headers/admin/admin_file.h"
#include "code/headers/admin/admin_records.h"
#include "code/headers/admin/instance_layout.h"
#include "code/headers/admin/settings.h"
#include "code/headers/indexing/index_file_service.h"
#include "platform/documents/library.h"
#include "platform/os/shared_key.h"

namespace orn {
namespace {

constexpr char kTraceFlag = 'I';
constexpr char kTraceLevel = 1;

// The name becomes part of the engine's parameter texts, of a command line, and of the name of a
// directory that the client makes for the index, where "/" and ".." would lead elsewhere.
bool isUsableName(std::string_view name) {
  constexpr std::string_view kRefused = "(+|)^,'/\x7F\xFF";
  return !name.empty() && name.find("..") == std::string_view::npos &&
         std::ranges::none_of(name, [&](unsigned char byte) {
           return byte <= ' ' || kRefused.find(static_cast<char>(byte)) != std::string_view::npos;
         });
}

// The processes of an instance have no current directory in common.
bool isUsablePath(std::string_view path) {
  return path.starts_with('/') && path.find('\0') == std::string_view::npos;
}

// Deleting the index would erase its files among those of the whole machine, or of the shared
// objects of every instance.
bool isSystemDirectory(const DirectoryPlace& place) {
  return place == DirectoryPlace("/") || place == DirectoryPlace(os::kSharedObjectsRoot);
}

// The folder whose files are the documents of an index of the files library; none for an index of
// any other library.
std::optional<DirectoryPlace> documentsFolder(const KOVLibraryInfo& library) {
  if (library.get_serverLS().view() != kFilesLibrary) return std::nullopt;
  return DirectoryPlace(library.get_id().view());
}

// The instance's directory, and in it the homes that the client makes for indexes.
struct InstanceHomes {
  explicit InstanceHomes(const KOVLocation& directory)
      : instance(directory.view()), homes(std::string(directory.view()) + kIndexesDirectory) {}

  DirectoryPlace instance;
  DirectoryPlace homes;
};

// The files of an index's data or work directory would be indexed with the documents, and change
// under the update that reads them. The homes that the client makes in the instance are the
// exception: whoever walks the documents folder passes through the instance directory and leaves
// its own files out.
bool isAmongTheDocuments(const DirectoryPlace& directory,
                         const std::optional<DirectoryPlace>& folder, const InstanceHomes& homes) {
  if (!folder || !directory.isWithin(*folder)) return false;
  return !(homes.instance.isWithin(*folder) && directory.isWithin(homes.homes));
}

void checkNameAndPaths(const KOVIndexInfo& info, const KOVLibraryInfo& library,
                       const KOVLocation& instance) {
  if (info.get_indexID().view() == kMasterIndexName) raise(Error::ReservedIndexName);
  if (!isUsableName(info.get_indexID().view()) || !isUsablePath(info.get_dataPath().view()) ||
      !isUsablePath(info.get_workPath().view())) {
    raise(Error::BadRequest);
  }
  const bool isFolder = library.get_serverLS().view() == kFilesLibrary;
  if (isFolder && !isUsablePath(library.get_id().view())) raise(Error::BadRequest);
  const DirectoryPlace dataPath(info.get_dataPath().view());
  const DirectoryPlace workPath(info.get_workPath().view());
  for (const DirectoryPlace* path : {&dataPath, &workPath}) {
    if (isSystemDirectory(*path)) raise(Error::BadRequest, path->path());
    // The instance's clean-up would take files out of it.
    if (path->isSharedObjectsDirectory()) raise(Error::SameDataAndWorkPath, path->path());
  }
  if (dataPath == workPath) raise(Error::SameDataAndWorkPath, dataPath.path());
  const std::optional<DirectoryPlace> folder = documentsFolder(library);
  const InstanceHomes homes(instance);
  for (const DirectoryPlace* path : {&dataPath, &workPath}) {
    if (isAmongTheDocuments(*path, folder, homes)) {
      raise(Error::SameDataAndWorkPath, path->path(), folder->path());
    }
  }
}

// Only the admin file of a catalogued index tells its library, so that file is read only when the
// library id names a folder that holds a new directory. Its writers replace it in one rename, so it
// reads whole without the index's element lock. When it cannot be read, the id is taken for a
// folder of documents: a needless refusal is mended by choosing other directories, while index
// files taken for documents would be found by every search.
bool mayBeDocumentsFolder(const KOVShMtEntry& index) {
  try {
    KOVAtFile file(index.get_dataPath(), kAdminFileName);
    file.initForReading();
    KOVShAtEntry stored;
    Persistent record(stored);
    if (!file.read(record)) return true;
    return stored.get_committedInfo().get_serverLS().view() == kFilesLibrary;
  } catch (const KOVException&) {
    return true;
  }
}

KOVShMtEntry newMasterEntry(const KOVIndexInfo& info, const KOVLibraryInfo& library) {
  KOVShMtEntry entry;
  entry.set_indexStatus(KOVPREPARED);
  entry.set_indexID(info.get_indexID());
  entry.set_dataPath(info.get_dataPath());
  entry.set_workPath(info.get_workPath());
  entry.set_entryTime(KOVTime::now());
  entry.set_title(info.get_title());
  entry.set_description(info.get_description());
  entry.set_libraryID(library.get_id());
  entry.set_traceFlag(kTraceFlag);
  entry.set_traceLevel(kTraceLevel);
  return entry;
}

}  // namespace

void KOVIndexCatalog::createIndex(const KOVIndexInfo& info, const KOVLibraryInfo& library,
                                  KOVIndexFileService& files) {
  checkNameAndPaths(info, library, settings_.get_dataPath());
  KOVShMtEntry entry = newMasterEntry(info, library);

  const Lock master(*this);
  refuseWhileStopping();
  MasterFileIndex::Cursor record(tables_.fileIndex);
  if (locateInFileIndex(info.get_indexID(), record)) raise(Error::IndexExists);
  refuseTakenDirectories(info, library);

  MasterCache::Cursor slot(tables_.masterCache);
  if (!placeInCache(entry, slot)) raise(Error::MasterCacheFull);
  const ScopeFailure freeSlot([&] { tables_.masterCache.removeAt(slot); });
  record = reserveFileIndexEntry(info.get_indexID());
  const ScopeFailure freeRecord([&] { tables_.fileIndex.removeAt(record); });

  NewIndexFiles ownFiles(info, settings_.get_dataPath());
  const ScopeFailure eraseFiles([&] { ownFiles.erase(); });
  ownFiles.make(library);
  files.createFiles();
  ownFiles.syncDirectories();

  // The record comes last: if we die before it is written, there never was an index.
  entry.set_indexStatus(KOVACTIVE);
  const std::int32_t offset = masterFile_.appendEntry(entry);
  tables_.fileIndex.replaceAt({info.get_indexID(), offset, true}, record);
  tables_.masterCache.elementAt(slot).set_indexStatus(KOVACTIVE);
}

// Any directory of another index, or of the instance, is taken in both roles: deleting the new
// index would erase the files that the other keeps there. Neither index may have its directories
// among the documents of the other.
void KOVIndexCatalog::refuseTakenDirectories(const KOVIndexInfo& info,
                                             const KOVLibraryInfo& library) {
  const DirectoryPlace newPaths[] = {DirectoryPlace(info.get_dataPath().view()),
                                     DirectoryPlace(info.get_workPath().view())};
  const std::optional<DirectoryPlace> newFolder = documentsFolder(library);
  const InstanceHomes homes(settings_.get_dataPath());
  const auto refuseIfTaken = [&](const DirectoryPlace& path) {
    if (std::ranges::find(newPaths, path) != std::end(newPaths)) {
      raise(Error::DirectoryInUse, path.path());
    }
  };
  refuseIfTaken(homes.instance);
  refuseIfTaken(DirectoryPlace(settings_.get_workPath().view()));
  masterFile_.forEachEntry([&](const KOVShMtEntry& other, std::int32_t) {
    if (!masterFile_.isValid()) return;
    for (const KOVLocation* directory : {&other.get_dataPath(), &other.get_workPath()}) {
      const DirectoryPlace path(directory->view());
      refuseIfTaken(path);
      if (isAmongTheDocuments(path, newFolder, homes)) {
        raise(Error::SameDataAndWorkPath, path.path(), newFolder->path());
      }
    }
    if (!isUsablePath(other.get_libraryID().view())) return;
    const DirectoryPlace folder(other.get_libraryID().view());
    for (const DirectoryPlace& path : newPaths) {
      if (isAmongTheDocuments(path, folder, homes) && mayBeDocumentsFolder(other)) {
        raise(Error::SameDataAndWorkPath, path.path(), folder.path());
      }
    }
  });
}

MasterFileIndex::Cursor KOVIndexCatalog::reserveFileIndexEntry(const KOVIndexID& id) {
  MasterFileIndex& index = tables_.fileIndex;
  const KOVShMtFileIndexEntry reserved(id, 0, false);
  for (const auto& cursor : index.liveSlots()) {
    if (index.elementAt(cursor).get_indicator() != 0) continue;
    index.replaceAt(reserved, cursor);
    return cursor;
  }
  MasterFileIndex::Cursor cursor(index);
  if (!index.add(reserved, cursor)) raise(Error::CatalogFull);
  return cursor;
}

}  // namespace orn
