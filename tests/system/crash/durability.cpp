/*
 * Replays a list of file operations against a model of what a loss of power could still take away.
 * Disk::take moves paths in and out of three collections: files with unsynced content, new names,
 * and targets of renames. breachesOfOrder asks that model before each step whether the step relies
 * on something still at risk, and only then lets the model take the step. Disk::losePower applies
 * the same model to real files, so the steps must have been taken in order and the processes that
 * write the files must be dead.
 */
#include "tests/system/crash/durability.h"

#include <filesystem>

#include "code/headers/admin/settings.h"

namespace orn::test {
namespace {

namespace fs = std::filesystem;
using enum os::FileOperation;

// With the slash left on, parent_path() of "x/data/" would be "x/data" instead of "x", and the
// directory would not be matched with its parent.
std::string withoutFinalSlash(std::string path) {
  if (path.ends_with('/')) path.pop_back();
  return path;
}

// The steps after which other files are relied on: the admin file with its selectors, the queue
// and the rest are put in place by a rename, and an index comes and goes with its master record.
bool commits(const FileStep& step) {
  return step.operation == Rename ||
         (step.operation == Write && std::string_view(step.path).ends_with(kMasterFileName));
}

// A rename concerns its own directory, a master record all the files of the index.
bool reliesOn(const FileStep& commit, const fs::path& path) {
  return commit.operation != Rename || path.parent_path() == fs::path(commit.target).parent_path();
}

// A work file is one that the same operation removes or renames later.
bool isWorkFile(const std::string& path, std::span<const FileStep> laterSteps) {
  // The span begins with the step being judged, so the target of the current rename counts as a
  // work file too.
  for (const FileStep& step : laterSteps) {
    if ((step.operation == Remove || step.operation == Rename) && path == step.path) return true;
    if (step.operation == Rename && path == step.target) return true;
  }
  return false;
}

}  // namespace

std::string describe(const FileStep& step) {
  // Indexed by the value of the enumerator, so the order has to follow os::FileOperation.
  constexpr const char* kNames[] = {
      "create", "write",          "truncate",         "sync",          "close", "rename",
      "remove", "make directory", "remove directory", "sync directory"};
  return kNames[static_cast<int>(step.operation)] + (" " + std::string(step.path));
}

void Disk::take(const FileStep& step) {
  const std::string path = withoutFinalSlash(step.path);
  // Only direct children match: syncing a directory says nothing about names further down.
  const auto liesInPath = [&](const fs::path& name) { return name.parent_path() == path; };
  switch (step.operation) {
    case Create:
    case MakeDirectory:
      if (step.sizeBefore == FileStep::kMissing) newNames_.insert(path);
      break;
    case Write:
    case Truncate:
      // emplace keeps the first size. A file synced at 100 bytes and then extended to 150 and 200
      // stays recorded with 100 until its next sync.
      if (step.sizeBefore != FileStep::kMissing) syncedSizes_.emplace(path, step.sizeBefore);
      break;
    case Sync:
      syncedSizes_.erase(path);
      break;
    case SyncDirectory:
      std::erase_if(newNames_, liesInPath);
      std::erase_if(renameTargets_, liesInPath);
      break;
    case Rename:
      rename(path, step.target);
      break;
    case Remove:
    case RemoveDirectory:
      forget(path);
      break;
    case Close:
      break;
  }
}

// What was at risk under the old target no longer counts, while unsynced content moves along with
// the file. The target is kept apart from the new names, so losePower does not delete it.
void Disk::rename(const std::string& from, const std::string& to) {
  forget(to);
  if (hasUnsyncedContent(from)) syncedSizes_[to] = syncedSizes_[from];
  renameTargets_.insert(to);
  forget(from);
}

void Disk::forget(const std::string& path) {
  syncedSizes_.erase(path);
  newNames_.erase(path);
  renameTargets_.erase(path);
}

std::set<std::string> Disk::atRisk() const {
  std::set<std::string> paths = newNames_;
  paths.insert(renameTargets_.begin(), renameTargets_.end());
  for (const auto& [path, size] : syncedSizes_) paths.insert(path);
  return paths;
}

void Disk::losePower() const {
  // Sizes come before removals, since a new file may be in both collections and could not be
  // resized once it is gone. The minimum keeps a file from growing: one recorded with 100 bytes
  // and since truncated to 40 stays at 40.
  for (const auto& [path, size] : syncedSizes_) {
    fs::resize_file(path, std::min<std::uintmax_t>(size, fs::file_size(path)));
  }
  for (const std::string& path : newNames_) fs::remove_all(path);
}

std::vector<std::string> breachesOfOrder(std::span<const FileStep> steps) {
  std::vector<std::string> breaches;
  Disk disk;
  std::string lastCommitted;
  for (; !steps.empty(); steps = steps.subspan(1)) {
    const FileStep& step = steps.front();
    const auto breach = [&](const std::string& path) {
      breaches.push_back(describe(step) + " before " + path + " is on disk");
    };
    // The loop below skips the step's own path, so the source of a rename is checked here.
    if (step.operation == Rename && disk.hasUnsyncedContent(step.path)) breach(step.path);
    for (const std::string& path : disk.atRisk()) {
      if (path == step.path) continue;
      const bool needed = commits(step) && reliesOn(step, path) && !isWorkFile(path, steps);
      // Until the last commit is on disk, a loss of power can bring back the state before it,
      // which may still need what this step replaces or removes.
      const bool overtaken = path == lastCommitted && (commits(step) || step.operation == Remove);
      if (needed || overtaken) breach(path);
    }
    if (commits(step)) lastCommitted = step.operation == Rename ? step.target : step.path;
    disk.take(step);
  }
  // An acknowledgement promises everything, so work files get no exemption here.
  for (const std::string& path : disk.atRisk()) {
    breaches.push_back("acknowledged before " + path + " is on disk");
  }
  return breaches;
}

}  // namespace orn::test
