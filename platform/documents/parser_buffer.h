// A queue of bytes of any length that takes a fixed amount of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file.h"
#include "platform/services/values.h"

namespace orn {

// It is filled, then drained, then cleared. What doesn't fit into its segments waits in a nameless
// file in the work directory; a failure of that file raises 1007, 1003 or 1002.
class KOVParserBuffer {
 public:
  // Without a work path the file lies in the current directory.
  KOVParserBuffer(std::size_t segmentSize, std::size_t segmentCount, const KOVLocation* workPath);

  void clear();

  // Where the next bytes go; never empty. `added` says how many were put there.
  std::span<char> room();
  void added(std::size_t count) { held_ += count; }
  void append(std::string_view bytes);

  // The next bytes, a segment at most, valid until the next call; none at the end.
  std::string_view take();
  bool drained() const { return taken_ == spilled_ + held_; }

 private:
  void spill();

  std::size_t segmentSize_;
  std::vector<char> memory_;  // the last bytes
  std::size_t held_ = 0;
  std::string path_;
  os::File file_;  // the bytes before those
  std::uint64_t spilled_ = 0;
  std::vector<char> readBack_;
  std::uint64_t taken_ = 0;
};

}  // namespace orn
