// Opening and erasing work files by their logical names, and temporary files.
#include "code/eheaders/logical_files.h"

#include "code/eheaders/system_control_block.h"
#include "code/headers/admin/master_entry.h"
#include "engine/session/logical_file_table.h"
#include "platform/os/file_name.h"

namespace orn {
namespace {

// Before the table is made, every name is unknown.
const LogicalFile* lookUp(const SystemCtlBlk& scb, std::string_view name) {
  // A result other than null also proves that the table exists, and the callers below rely on that
  // when they use it without a test.
  return scb.fileTable ? LogicalFileTable::find(name) : nullptr;
}

// The first letter decides before any plus sign is looked at: "w+" truncates, "r+" opens for
// reading and writing, and "rb" only reads.
os::OpenMode openModeOf(std::string_view mode) {
  if (mode.starts_with('w')) return os::OpenMode::Truncate;
  if (mode.starts_with('a')) return os::OpenMode::OpenOrCreate;
  return mode.find('+') == std::string_view::npos ? os::OpenMode::Read : os::OpenMode::ReadWrite;
}

void traceOpen(const SystemCtlBlk& scb, const LogicalFile& file, const KOVFstream& stream,
               std::string_view mode, bool opened) {
  if (!scb.isTracing()) return;
  std::string text = stream.name() + "," + std::string(mode) + ", recfm=" + file.recordFormat;
  if (file.recordLength != 0) text += ", lrecl=" + std::to_string(file.recordLength);
  g_ctrace(scb, opened ? "SVFO1" : "SVFO2", text, opened ? TraceLevel::Note : TraceLevel::Error);
}

}  // namespace

// If a table exists already, replacing it destroys it, which erases the files marked there. The
// new one starts with none marked.
void g_ftab_create(SystemCtlBlk& scb, std::uint16_t indexNumber) {
  *g_get_addr_of<Anchor::FileTable>(scb) =
      std::make_unique<LogicalFileTable>(fiotmpname(scb, indexNumber));
}

// Erases the files still marked, through the table's destructor. Afterwards every lookup fails
// until another table is made.
void g_ftab_delete(SystemCtlBlk& scb) { g_get_addr_of<Anchor::FileTable>(scb)->reset(); }

std::unique_ptr<KOVFstream> g_fopen(SystemCtlBlk& scb, std::string_view name,
                                    std::string_view mode) {
  const LogicalFile* file = lookUp(scb, name);
  if (file == nullptr) {
    g_ctrace(scb, "SVFO3", name, TraceLevel::Error);
    return nullptr;
  }
  // The sweep comes before the first open, so leftovers are gone before this session adds files of
  // its own.
  scb.fileTable->removeAbandonedFiles();
  auto stream = std::make_unique<KOVFstream>(scb.fileTable->pathOf(*file));
  // Append mode opens without truncating, so the stream must be moved to the end or writing would
  // start at the front. A failed move counts as a failed open.
  const bool opened =
      stream->open(openModeOf(mode)) && (!mode.starts_with('a') || stream->seekEnd());
  traceOpen(scb, *file, *stream, mode, opened);
  if (!opened) return nullptr;
  scb.fileTable->markOpened(*file);
  return stream;
}

// An unknown name and a failed open both come back as a handle that was not opened, and neither is
// traced here.
os::File g_lopen(SystemCtlBlk& scb, std::string_view name, os::OpenMode mode) {
  os::File handle;
  if (const LogicalFile* file = lookUp(scb, name)) {
    scb.fileTable->removeAbandonedFiles();
    if (handle.open(scb.fileTable->pathOf(*file), mode) == 0) scb.fileTable->markOpened(*file);
  }
  return handle;
}

void g_ferase(SystemCtlBlk& scb, std::string_view name) {
  if (const LogicalFile* file = lookUp(scb, name)) scb.fileTable->erase(*file);
}

// Only tells the path; it neither opens nor marks the file. A caller that creates the file itself
// must call g_fmark, or it will not be erased with the table. On an unknown name the path is left
// as it was.
int g_fpath(SystemCtlBlk& scb, std::string_view name, std::string& path) {
  const LogicalFile* file = lookUp(scb, name);
  if (file == nullptr) return kUnknownLogicalFile;
  path = scb.fileTable->pathOf(*file);
  return 0;
}

int g_fmark(SystemCtlBlk& scb, std::string_view name) {
  const LogicalFile* file = lookUp(scb, name);
  if (file == nullptr) return kUnknownLogicalFile;
  scb.fileTable->markOpened(*file);
  return 0;
}

std::unique_ptr<TemporaryFile> KOSTmpFileIndexNumber(std::uint16_t indexNumber) {
  try {
    return KOSTmpFileLocation(KOVMtEntryAccess::get_entry(indexNumber).get_workPath());
  } catch (const KOVException&) {
    return nullptr;  // no index has that number
  }
}

std::unique_ptr<TemporaryFile> KOSTmpFileLocation(const KOVLocation& directory) {
  auto temporary = std::make_unique<TemporaryFile>();
  temporary->name = OsClTmpFilename(directory.view(), kTemporaryFilePrefix).text();
  if (temporary->file.open(temporary->name, os::OpenMode::Truncate) != 0) return nullptr;
  // Where an open file can be removed, its data lives on until it is closed, and the empty name
  // records that nothing is left to delete. Otherwise the name stays for KOSTmpFClose.
  if (os::removeFile(temporary->name) == 0) temporary->name.clear();
  return temporary;
}

int KOSTmpFClose(std::unique_ptr<TemporaryFile>& file) {
  if (!file) return 0;
  const int error = file->file.close();
  // Removal follows the close, for platforms that refuse to delete an open file. Only the error of
  // the close is returned.
  if (!file->name.empty()) os::removeFile(file->name);
  file.reset();
  return error;
}

}  // namespace orn
