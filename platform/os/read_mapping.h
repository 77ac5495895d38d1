// A read-only mapping of a file, so that a process that reads the same file again and again copies
// its bytes without a system call.
//
// A file can be cut while it is mapped, and a read of a page past its new end then faults. Such a
// fault is caught: the page is replaced by zeros and the mapping counts as damaged from then on, so
// that its reader goes back to the file and meets the cut as it would have without a mapping. Bytes
// from the new end of the file to the end of its page read as zeros without a fault, as the system
// leaves them; for the engine's files, whose records are checked, that is a damaged record.
#pragma once

#include <memory>

#include "platform/os/bytes.h"

namespace orn::os {

struct MappedRange;  // where a mapping lies, for the catcher of faults

class ReadMapping {
 public:
  // Of the first `size` bytes of the open file. Null for an empty one, or when the system or the
  // number of mappings already made does not allow one.
  static std::unique_ptr<ReadMapping> of(int descriptor, std::uint64_t size);
  ReadMapping(const ReadMapping&) = delete;
  ~ReadMapping();

  // Fills `into` from the bytes at `offset` when the mapping holds all of them and is not damaged,
  // and answers whether it did.
  bool copy(std::uint64_t offset, ByteSpan into) const;

 private:
  ReadMapping(MappedRange& range, const std::uint8_t* bytes, std::size_t size)
      : range_(range), bytes_(bytes), size_(size) {}

  MappedRange& range_;
  const std::uint8_t* bytes_;
  std::size_t size_;
};

}  // namespace orn::os
