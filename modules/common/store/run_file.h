// The work file to which the inverter moves its lists whenever memory is full.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/common/store/list_source.h"
#include "platform/os/file.h"

namespace orn {

struct SystemCtlBlk;

// The file is made with the first run, and goes when the engine session ends.
class RunFile {
 public:
  explicit RunFile(SystemCtlBlk& ctl) : ctl_(ctl) {}

  void addRun(ListSource& lists);
  // One source for each run, oldest first. They must not outlive this object.
  ListSources runs() const;

 private:
  SystemCtlBlk& ctl_;
  os::File file_;
  std::uint64_t size_ = 0;
  std::vector<std::uint64_t> runStarts_;
};

}  // namespace orn
