// Named segments of shared memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/os/shared_key.h"

namespace orn {
namespace os {
class SharedFile;
}

class KOVSharedMemory {
 public:
  // Creates a zero-filled segment; fails when one of this key exists.
  KOVSharedMemory(const KOVSharedKey& key, std::size_t size);
  // Opens the existing segment.
  explicit KOVSharedMemory(const KOVSharedKey& key);
  ~KOVSharedMemory();

  int error() const { return error_; }  // of the construction, or of the last `append`
  bool fail() const { return error_ != os::kDone; }

  std::uint8_t* pointer() const;  // null when the construction failed
  std::size_t size() const;
  // Commits memory to `size` bytes at `offset`, so that using them cannot fail later.
  bool append(std::size_t size, std::size_t offset);

  static bool isAccessable(const KOVSharedKey& key);

 private:
  std::unique_ptr<os::SharedFile> file_;
  int error_ = os::kDone;
};

}  // namespace orn
