// The index catalog: creating an index.
#include <algorithm>

#include "admin/catalog/catalog_lock.h"
#include "admin/catalog/index_files.h"
#include "code/headers/admin/instance_layout.h"
#include "code/headers/admin/settings.h"
#include "code/headers/indexing/index_file_service.h"
#include "platform/documents/library.h"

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

// One spelling for each directory.
std::string resolved(std::string_view directory) {
  std::string path = os::resolvedPath(directory);
  if (!path.ends_with('/')) path += '/';
  return path;
}

bool isWithin(std::string_view resolvedPath, std::string_view resolvedDirectory) {
  return resolvedPath.starts_with(resolvedDirectory);
}

// Deleting the index would erase its files among those of the whole machine, or of the shared
// objects of every instance.
bool isSystemDirectory(std::string_view resolvedPath) {
  return resolvedPath == "/" || resolvedPath == "/dev/shm/";
}

// The files in the data directory would be indexed with the documents, and change under the update
// that reads them. The homes that the client makes in the instance are the exception: whoever
// walks the documents folder passes through the instance directory and leaves its own files out.
bool isAmongTheDocuments(std::string_view dataPath, const KOVLibraryInfo& library,
                         const KOVLocation& instance) {
  if (library.get_serverLS().view() != kFilesLibrary) return false;
  const std::string folder = resolved(library.get_id().view());
  const std::string home = resolved(instance.view());
  const bool isClientsHome = isWithin(home, folder) && isWithin(dataPath, home + kIndexesDirectory);
  return isWithin(dataPath, folder) && !isClientsHome;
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
  const std::string dataPath = resolved(info.get_dataPath().view());
  const std::string workPath = resolved(info.get_workPath().view());
  for (const std::string& path : {dataPath, workPath}) {
    if (isSystemDirectory(path)) raise(Error::BadRequest, path);
  }
  if (dataPath == workPath || isAmongTheDocuments(dataPath, library, instance)) {
    raise(Error::SameDataAndWorkPath, dataPath);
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
  refuseTakenDirectories(info);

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
// index would erase the files that the other keeps there.
void KOVIndexCatalog::refuseTakenDirectories(const KOVIndexInfo& info) {
  const std::string newPaths[] = {resolved(info.get_dataPath().view()),
                                  resolved(info.get_workPath().view())};
  const auto refuseIfTaken = [&](const KOVLocation& directory) {
    const std::string path = resolved(directory.view());
    if (std::ranges::find(newPaths, path) != std::end(newPaths)) raise(Error::DirectoryInUse, path);
  };
  refuseIfTaken(settings_.get_dataPath());
  refuseIfTaken(settings_.get_workPath());
  masterFile_.forEachEntry([&](const KOVShMtEntry& other, std::int32_t) {
    if (!masterFile_.isValid()) return;
    refuseIfTaken(other.get_dataPath());
    refuseIfTaken(other.get_workPath());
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
