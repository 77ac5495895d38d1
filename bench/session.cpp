// What all measurements of one run share.
#include "bench/session.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace orn::bench {

// Hands out numbered folders below the run's folder, and syncs the disk between steps. `instance`
// is declared before `folder_`, so it takes the path before the move empties it.
Session::Session(std::string folder, const Effort& chosenEffort)
    : effort(chosenEffort), instance(folder + "/instance/"), folder_(std::move(folder)) {}

std::string Session::makeFolder() {
  const std::string folder = folder_ + '/' + std::to_string(++foldersMade_) + '/';
  // Makes one level only, so the run's folder must exist.
  std::filesystem::create_directory(folder);
  return folder;
}

void Session::announce(const std::string& step) const {
  std::fprintf(stderr, "%s\n", step.c_str());
  sync();
}

}  // namespace orn::bench
