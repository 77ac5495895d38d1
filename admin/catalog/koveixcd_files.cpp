// The index catalog: making and erasing the files of an index that are not its module's.
#include "admin/catalog/index_files.h"
#include "code/headers/admin/admin_file.h"
#include "code/headers/admin/document_input_table.h"
#include "code/headers/admin/index_catalog.h"
#include "code/headers/indexing/index_file_service.h"
#include "platform/documents/document_model.h"

namespace orn {
namespace {

// Marks a work directory as taken.
constexpr std::string_view kKeepFileName = "ornkeep.it";

// Kept apart from the other lists so that eraseIndexFiles can take the marker last.
constexpr std::string_view kKeepFiles[] = {kKeepFileName};
constexpr std::string_view kWorkTableFiles[] = {"orndocer.dat", "orniqold.dat", "orniqtmp.dat",
                                                "ornde$tm.p$$", "ornde$sa.v$$", "orndi$tm.p$$",
                                                "orndi$sa.v$$"};
constexpr std::string_view kIndexFiles[] = {
    kAdminFileName, kAdminBackupFileName, "ornpindx.dat", kInputTableFileName,
    "orniq.dat",    "orndocst.dat",       "orndocst.bak", kModelFileName};
// What an index would take over from a half-deleted one in the same directory.
constexpr std::string_view kInheritedFiles[] = {"orniq.dat", "orndocer.dat", "orndocst.dat",
                                                "orndocst.bak"};
// What a kill leaves of replacing a file.
constexpr std::string_view kUnfinishedFiles[] = {"orndocin.dat.new", "orndocst.dat.new"};

}  // namespace

void KOVIndexCatalog::clearTableFiles(const KOVLocation& directory) {
  KOVIndexFileService::eraseFiles(directory, kWorkTableFiles);
}

// The marker in the work directory goes last. If the process dies before that, createExclusively
// still finds it and refuses the directory to a new index.
void KOVIndexCatalog::eraseIndexFiles(const KOVLocation& dataPath, const KOVLocation& workPath) {
  clearTableFiles(dataPath);
  KOVIndexFileService::eraseFiles(dataPath, kUnfinishedFiles);
  KOVIndexFileService::eraseFiles(dataPath, kIndexFiles);
  KOVIndexFileService::eraseFiles(dataPath, kKeepFiles);
  KOVIndexFileService::eraseFiles(workPath, kKeepFiles);
}

// The marker claims the work directory and the input table the data directory, both by exclusive
// creation, before anything else is written. addDocumentModel changes that table, so it has to
// follow the copy. On failure createIndex calls erase(), which removes the files made here but not
// the directories.
void NewIndexFiles::make(const KOVLibraryInfo& library) {
  KOVDirectoryService::create(info_.get_dataPath());
  KOVDirectoryService::create(info_.get_workPath());
  createExclusively(info_.get_workPath() + kKeepFileName);
  copyFromInstance(kInputTableFileName);
  if (info_.usesDocumentModel()) addDocumentModel();
  refuseRemains();
  addAdminFile(library);
}

void NewIndexFiles::createExclusively(const std::string& path) {
  os::File file;
  if (file.open(path, os::OpenMode::CreateNew, os::ShareMode::DenyReadWrite) != 0) {
    raise(Error::DirectoryInUse);
  }
  // Noted only after the open succeeded, so erase() spares a file that was there before, and ahead
  // of the close, so a failed close still gets the file removed.
  made_.push_back(path);
  if (file.close() != 0) raise(Error::FileClose, path);
}

void NewIndexFiles::copyFromInstance(std::string_view name) {
  // Creating the file first makes sure that the copy replaces only our own empty file.
  createExclusively(info_.get_dataPath() + name);
  KOVDirectoryService::copyFile(instancePath_ + name, info_.get_dataPath() + name);
}

void NewIndexFiles::refuseRemains() const {
  for (const std::string_view name : kInheritedFiles) {
    if (os::exists(info_.get_dataPath() + name)) raise(Error::DirectoryInUse);
  }
}

void NewIndexFiles::addDocumentModel() {
  const std::string models = instancePath_ + kModelFileName;
  // Checked first, so that a missing model is reported as such and no file is created for it.
  if (!os::exists(models)) raise(Error::ModelFileMissing, models);
  copyFromInstance(kModelFileName);

  KOVDocumentInputTable table(info_.get_dataPath());
  KOVDefaultDitEntry rule;
  // The rules are read, changed in the format alone and written back, so the rest of what came
  // from the instance stays as it is.
  table.getIndexingRules(rule);
  rule.set_format(kSectionedTextFormat);
  table.setIndexingRules(rule);
}

void NewIndexFiles::addAdminFile(const KOVLibraryInfo& library) {
  KOVShAtEntry entry;
  entry.set_indexID(info_.get_indexID());
  KOVAtIndexInfo& record = entry.get_workingInfo();
  record.set_clientLS(library.get_clientLS());
  record.set_serverLS(library.get_serverLS());
  record.set_indexType(info_.get_indexType());
  record.set_indexFlags(info_.get_indexFlags());

  // Both names are noted before create(), so a failure there or in write() still has them erased.
  made_.push_back(info_.get_dataPath() + kAdminFileName);
  made_.push_back(info_.get_dataPath() + kAdminBackupFileName);
  KOVAtFile file(info_.get_dataPath(), kAdminFileName);
  file.create();
  if (!file.write(Persistent(entry))) raise(Error::FileWrite, file.name());
}

void NewIndexFiles::syncDirectories() const {
  // createIndex calls this before it appends the record, so that the names of the files are on
  // disk before the record that makes the index exist.
  for (const KOVLocation* directory : {&info_.get_dataPath(), &info_.get_workPath()}) {
    if (os::syncDirectory(directory->str()) != 0) raise(Error::FileWrite, *directory);
  }
}

// Last made, first erased, so that the directories stay marked as long as anything is left.
void NewIndexFiles::erase() {
  for (; !made_.empty(); made_.pop_back()) os::removeFile(made_.back());
}

}  // namespace orn
