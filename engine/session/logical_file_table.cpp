// The names and paths of the engine's work files.
#include "engine/session/logical_file_table.h"

#include <algorithm>
#include <utility>

#include "code/eheaders/system_control_block.h"
#include "code/headers/admin/master_entry.h"
#include "platform/os/file_name.h"
#include "platform/os/process.h"

namespace orn {
namespace {

// Maps the logical names of a session's work files to paths and keeps track of which of them to
// erase. The patterns from fiotmpname are fixed when a table is made. A lookup returns an entry of
// the constant table below, and the members that build a path, mark a file or erase it need that
// very entry. Erasing touches a file only if it was marked as opened, whether on request or from
// the destructor. The sweep of the work directory reads back the extension that fiotmpname writes,
// so the two must agree on its layout.
constexpr std::string_view kNamePlaceholder = "$$$fn$$$";
constexpr std::string_view kNamePrefix = "orn";
constexpr std::size_t kNameLength = 8;

// A work file's extension is the whole process id and then the address of the control block. No two
// live sessions agree in both, not even those of one thread.
constexpr std::size_t kProcessCodeWidth = 5;
// Part of the extension's layout: with the process code it makes 14 characters, and the sweep
// tests for exactly that length.
constexpr std::size_t kSessionCodeWidth = 9;
constexpr std::size_t kThreadCodeWidth = 2;

// The names must stay in lower case, since a lookup folds only the caller's name. An entry's place
// here is also its place among the opened flags.
constexpr std::array<LogicalFile, LogicalFileTable::kEntryCount> kLogicalFiles = {{
    {"ornblsrt", 'F', 4, 0}, {"ornblsro", 'F', 4, 0}, {"orndlo1", 'F', 0, 16},
    {"orndln1", 'F', 0, 16}, {"ornunw", 'V', 0, 0},   {"ornsdlo", 'F', 0, 16},
    {"ornexin", 'F', 0, 22}, {"ornwor1", 'F', 0, 0},  {"ornwor2", 'F', 0, 0},
    {"ornwor3", 'F', 0, 0},  {"ornwor4", 'F', 0, 0},  {"ornwor5", 'F', 0, 0},
    {"ornwor6", 'F', 0, 0},  {"ornwor7", 'F', 0, 0},  {"ornwor8", 'F', 0, 0},
    {"ornwor9", 'F', 0, 0},  {"ornswo1", 'F', 0, 0},  {"ornswo2", 'F', 0, 0},
    {"ornswo3", 'F', 0, 0},  {"ornswo4", 'F', 0, 0},  {"ornswo5", 'F', 0, 0},
    {"ornswo6", 'F', 0, 0},  {"ornswo7", 'F', 0, 0},  {"ornswo8", 'F', 0, 0},
    {"ornswo9", 'F', 0, 0},  {"ornuwor1", 'F', 0, 0}, {"ornuwor2", 'F', 0, 0},
    {"ornuwor3", 'F', 0, 0}, {"ornuwor4", 'F', 0, 0}, {"ornuwor5", 'F', 0, 0},
    {"ornuwor6", 'F', 0, 0}, {"ornuwor7", 'F', 0, 0}, {"ornuwor8", 'F', 0, 0},
    {"ornuwor9", 'F', 0, 0}, {"ornuswo1", 'F', 0, 0}, {"ornuswo2", 'F', 0, 0},
    {"ornuswo3", 'F', 0, 0}, {"ornuswo4", 'F', 0, 0}, {"ornuswo5", 'F', 0, 0},
    {"ornuswo6", 'F', 0, 0}, {"ornuswo7", 'F', 0, 0}, {"ornuswo8", 'F', 0, 0},
    {"ornuswo9", 'F', 0, 0}, {"ornsdd01", 'V', 4, 0}, {"ornsdq01", 'V', 4, 0},
    {"ornsdr01", 'V', 4, 0}, {"ornsds01", 'V', 4, 0}, {"ornsdw01", 'V', 4, 0},
    {"ornsdi01", 'V', 4, 0}, {"ornsdj01", 'V', 4, 0}, {"ornsdx01", 'V', 4, 0},
    {"ornsdy01", 'V', 4, 0}, {"ornsdz01", 'V', 4, 0}, {"ornlarvs", 'V', 0, 0},
}};

// The argument must be an element of the constant table, not a copy, because the index is a
// difference of addresses.
std::size_t indexOf(const LogicalFile& file) { return &file - kLogicalFiles.data(); }

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The tests run from cheap to costly, and the process is looked up only for a well-formed name.
// Five base-41 digits reach at most 115,856,200, which fits in an int.
bool isFileOfDeadProcess(const OsClFilename& file) {
  const std::string_view code = file.extension();
  std::uint64_t process = 0;
  return file.name().starts_with(kNamePrefix) &&
         code.size() == kProcessCodeWidth + kSessionCodeWidth &&
         parseBase41(code.substr(0, kProcessCodeWidth), process) &&
         !OsClProcess(static_cast<int>(process)).isAlive();
}

}  // namespace

WorkFilePatterns fiotmpname(const SystemCtlBlk& scb, std::uint16_t indexNumber) {
  const KOVShMtEntry& entry = KOVMtEntryAccess::get_entry(indexNumber);
  // Addresses of control blocks are multiples of the alignment, so dividing shortens the number
  // and still keeps two blocks apart.
  const std::uintptr_t session = reinterpret_cast<std::uintptr_t>(&scb) / alignof(SystemCtlBlk);
  // The thread code is taken here, once. A path asked for later from another thread is therefore
  // still the same path.
  return {.work = entry.get_workPath() + kNamePlaceholder + "." +
                  base41(osCurrentProcessId(), kProcessCodeWidth) +
                  base41(session, kSessionCodeWidth),
          .data = entry.get_dataPath() + kNamePlaceholder + ".DAT",
          .threadCode = base41(osCurrentThreadId(), kThreadCodeWidth)};
}

const LogicalFile* LogicalFileTable::find(std::string_view name) {
  // Cuts at the first blank or after eight characters. With no blank, find gives npos and the
  // length limit decides.
  name = name.substr(0, std::min(name.find(' '), kNameLength));
  if (name.size() <= kNamePrefix.size()) return nullptr;
  // The first three characters are dropped without being compared, so "XYZWOR1" finds "ornwor1".
  name.remove_prefix(kNamePrefix.size());
  for (const LogicalFile& file : kLogicalFiles) {
    if (std::ranges::equal(file.name.substr(kNamePrefix.size()), name, {}, {}, lowerCase)) {
      return &file;
    }
  }
  return nullptr;
}

LogicalFileTable::~LogicalFileTable() {
  for (const LogicalFile& file : kLogicalFiles) erase(file);
}

std::string LogicalFileTable::pathOf(const LogicalFile& file) const {
  std::string name(file.name);
  if (file.threadCodePosition != 0) {
    // The position counts from 1. For "ornblsrt" it is 4, so the two characters "bl" give way to
    // the thread code.
    name.replace(file.threadCodePosition - 1, patterns_.threadCode.size(), patterns_.threadCode);
  }
  std::string path = patterns_.work;
  // Searching from the end leaves a directory alone that happens to contain the placeholder's
  // text.
  return path.replace(path.rfind(kNamePlaceholder), kNamePlaceholder.size(), name);
}

void LogicalFileTable::markOpened(const LogicalFile& file) { opened_[indexOf(file)] = true; }

void LogicalFileTable::erase(const LogicalFile& file) {
  // The exchange clears the flag as it reads it, so a second call does nothing until the file is
  // marked again.
  if (std::exchange(opened_[indexOf(file)], false)) os::removeFile(pathOf(file));
}

void LogicalFileTable::removeAbandonedFiles() {
  // The flag is set before the sweep, so a directory that could not be listed is not tried again
  // by this table.
  if (std::exchange(directoryCleared_, true)) return;
  removeAbandonedWorkFiles(std::string(OsClFilename(patterns_.work).path()));
}

// A temporary file gives up its name at once, so taking that from a live process does no harm.
void removeAbandonedWorkFiles(const std::string& directory) {
  std::vector<std::string> names;
  if (os::listDirectory(directory, names) != 0) return;
  for (const std::string& name : names) {
    const OsClFilename file(directory, name);
    if (name.starts_with(kTemporaryFilePrefix) || isFileOfDeadProcess(file))
      os::removeFile(file.text());
  }
}

}  // namespace orn
