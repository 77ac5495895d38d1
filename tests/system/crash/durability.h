// A model of the disk: what a list of file operations has made safe from a loss of power.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/seam_board.h"

namespace orn::test {

std::string describe(const FileStep& step);

// Content is on disk once its file has been synced, and a name once its directory has. What was
// there before the first step counts as on disk.
class Disk {
 public:
  void take(const FileStep& step);

  bool hasUnsyncedContent(const std::string& path) const { return syncedSizes_.contains(path); }
  // The files and directories of which the content or the name could still be lost.
  std::set<std::string> atRisk() const;

  // Does that to the real files: takes away what was appended, and the files that were made.
  // A rename stays, since losing it leaves what a kill before it does.
  void losePower() const;

 private:
  void rename(const std::string& from, const std::string& to);
  void forget(const std::string& path);

  std::map<std::string, off_t> syncedSizes_;  // of the files that have changed since
  std::set<std::string> newNames_;
  std::set<std::string> renameTargets_;
};

// The places at which the steps of an acknowledged operation rely on something that is not on disk.
std::vector<std::string> breachesOfOrder(std::span<const FileStep> steps);

}  // namespace orn::test
