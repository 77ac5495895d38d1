// The table that turns the logical names of one session's work files into paths.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "code/eheaders/logical_files.h"

namespace orn {

inline constexpr char kTemporaryFilePrefix[] = "orn$$";

struct LogicalFile {
  std::string_view name;
  char recordFormat;                 // 'F' fixed or 'V' variable; shown in the trace
  std::uint16_t threadCodePosition;  // in the name, from 1; 0 for none
  std::uint32_t recordLength;        // 0 when it is not fixed; shown in the trace
};

class LogicalFileTable {
 public:
  static constexpr std::size_t kEntryCount = 54;

  // Null for an unknown name.
  static const LogicalFile* find(std::string_view name);

  explicit LogicalFileTable(WorkFilePatterns patterns) : patterns_(std::move(patterns)) {}
  LogicalFileTable(const LogicalFileTable&) = delete;
  LogicalFileTable& operator=(const LogicalFileTable&) = delete;
  ~LogicalFileTable();  // erases every opened file

  std::string pathOf(const LogicalFile& file) const;
  void markOpened(const LogicalFile& file);
  void erase(const LogicalFile& file);

  // A killed process cannot erase its files, and no other knows their names; so each session that
  // uses the work directory at all clears it once.
  void removeAbandonedFiles();

 private:
  WorkFilePatterns patterns_;
  std::array<bool, kEntryCount> opened_{};
  bool directoryCleared_ = false;
};

}  // namespace orn
