// A read-only mapping of a file, so that a process that reads the same file again and again copies
// its bytes without a system call.
//
// The reads must answer as reads of the file do, whatever other openers do with it. So a file is
// mapped only while it holds a lease: while nobody has it open for writing, and whoever opens it so
// or cuts it waits until the process has been told. From then on, the mapping counts as damaged
// and its reader goes back to the file. A file that cannot have a lease (one that is open for
// writing, or of another user, or on a file system without them) is not mapped.
//
// A read of a page past the end of a file that was cut meanwhile, or one that the disk cannot
// answer, faults. Such a fault is caught: the page is replaced by zeros and the mapping counts as
// damaged from then on, so that its reader meets the cut or the error as it would have without a
// mapping. A fault outside these mappings goes on to whoever caught faults before.
//
// The news of a lease comes with the signal SIGRTMIN + 4, to a thread of the process that waits
// for it; the process may use that signal for nothing else.
#pragma once

#include <memory>

#include "platform/os/bytes.h"

namespace orn::os {

struct MappedRange;  // where a mapping lies, for the catcher of faults

class ReadMapping {
 public:
  // Of the open file, which must stay open until the mapping is gone. Null for an empty one, or
  // when no lease can be had, or the system or the number of mappings made does not allow one.
  static std::unique_ptr<ReadMapping> of(int descriptor);
  ReadMapping(const ReadMapping&) = delete;
  ~ReadMapping();

  // Fills `into` from the bytes at `offset` when the mapping holds all of them and is not damaged,
  // and answers whether it did.
  bool copy(std::uint64_t offset, ByteSpan into) const;

 private:
  ReadMapping(MappedRange& range, int descriptor, const std::uint8_t* bytes, std::size_t size)
      : range_(range), descriptor_(descriptor), bytes_(bytes), size_(size) {}

  MappedRange& range_;
  int descriptor_;
  const std::uint8_t* bytes_;
  std::size_t size_;
};

}  // namespace orn::os
