// Work files by logical name, such as "orndlo1", and anonymous temporary files.
//
// The names are "ornblsrt", "ornblsro", "orndlo1", "orndln1", "ornunw", "ornsdlo", "ornexin",
// "ornlarvs", the spill files of the session-data pools, and "ornwor", "ornswo", "ornuwor" and
// "ornuswo" each with a digit from 1 to 9. Neither case nor the first three characters matter.
// No two live sessions share a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/services/file_stream.h"

namespace orn {

struct SystemCtlBlk;

inline constexpr int kUnknownLogicalFile = 8;

// Where the files of one session lie. "$$$fn$$$" stands for a file's name.
struct WorkFilePatterns {
  std::string work;
  std::string data;
  std::string threadCode;
};
WorkFilePatterns fiotmpname(const SystemCtlBlk& scb, std::uint16_t indexNumber);

// Makes the session's table for the directories of the index. Touches no file.
void g_ftab_create(SystemCtlBlk& scb, std::uint16_t indexNumber);
// Removes the table, and every file that was opened or marked and not erased since.
void g_ftab_delete(SystemCtlBlk& scb);

// `mode` is "r", "w" or "a", with "+" and "b" as for fopen. Null for an unknown name or a failure.
// The first open of a session also clears the directory of the work files of dead processes.
std::unique_ptr<KOVFstream> g_fopen(SystemCtlBlk& scb, std::string_view name,
                                    std::string_view mode);
// The same without a buffer. The file is not open for an unknown name or a failure.
os::File g_lopen(SystemCtlBlk& scb, std::string_view name, os::OpenMode mode);
// Removes the file, if it was opened or marked.
void g_ferase(SystemCtlBlk& scb, std::string_view name);
// Removes what processes that have died left of their work files and temporary files.
void removeAbandonedWorkFiles(const std::string& directory);
// These two answer 0 or kUnknownLogicalFile. A marked file is removed with the table.
int g_fpath(SystemCtlBlk& scb, std::string_view name, std::string& path);
int g_fmark(SystemCtlBlk& scb, std::string_view name);

// A file for reading and writing whose name is removed as soon as it is open, so that not even a
// kill leaves it behind.
struct TemporaryFile {
  os::File file;
  std::string name;  // empty once it is removed
};

// Both answer null when the file cannot be created.
std::unique_ptr<TemporaryFile> KOSTmpFileIndexNumber(std::uint16_t indexNumber);
std::unique_ptr<TemporaryFile> KOSTmpFileLocation(const KOVLocation& directory);
// 0 or an errno value. A null file is fine.
int KOSTmpFClose(std::unique_ptr<TemporaryFile>& file);

}  // namespace orn
