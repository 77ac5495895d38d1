// A queue of bytes of any length that takes a fixed amount of memory.
#include "platform/documents/parser_buffer.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace orn {
namespace {

// Every buffer uses this name, and only for a moment. So it does no harm to take it away from
// another, and kills cannot make such files pile up.
constexpr char kFileName[] = "ornparse.tmp";

void createNameless(os::File& file, const std::string& path) {
  int error = file.open(path, os::OpenMode::CreateNew);
  while (error == EEXIST) {
    error = os::removeFile(path);
    if (error == 0 || error == ENOENT) error = file.open(path, os::OpenMode::CreateNew);
  }
  if (error != 0) raise(Error::FileCreate, path);
  os::removeFile(path);
}

}  // namespace

KOVParserBuffer::KOVParserBuffer(std::size_t segmentSize, std::size_t segmentCount,
                                 const KOVLocation* workPath)
    : segmentSize_(std::max<std::size_t>(segmentSize, 1)),
      memory_(segmentSize_ * std::max<std::size_t>(segmentCount, 1)),
      path_(workPath != nullptr ? *workPath + kFileName : kFileName) {}

void KOVParserBuffer::clear() {
  held_ = 0;
  spilled_ = 0;
  taken_ = 0;
}

std::span<char> KOVParserBuffer::room() {
  if (held_ == memory_.size()) spill();
  return std::span(memory_).subspan(held_);
}

void KOVParserBuffer::append(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::span<char> free = room();
    const std::size_t count = bytes.copy(free.data(), free.size());
    added(count);
    bytes.remove_prefix(count);
  }
}

void KOVParserBuffer::spill() {
  if (!file_.isOpen()) createNameless(file_, path_);
  if (file_.writeAt(spilled_, asBytes({memory_.data(), held_})) != 0) {
    raise(Error::FileWrite, path_);
  }
  spilled_ += std::exchange(held_, 0);
}

std::string_view KOVParserBuffer::take() {
  std::string_view bytes;
  if (taken_ < spilled_) {
    readBack_.resize(segmentSize_);  // the file holds whole segments
    if (file_.readAt(taken_, asWritableBytes(readBack_)).count != segmentSize_) {
      raise(Error::FileRead, path_);
    }
    bytes = {readBack_.data(), segmentSize_};
  } else {
    bytes = std::string_view(memory_.data(), held_).substr(taken_ - spilled_, segmentSize_);
  }
  taken_ += bytes.size();
  return bytes;
}

}  // namespace orn
