// The records under document lists and occurrence lists.
#include "engine/datasets/list_records.h"

namespace orn {

ListWriter::ListWriter(const Opening& opening, std::uint8_t finalMarker)
    : DataSet(opening), record_(recordLength()), finalMarker_(finalMarker) {}

void ListWriter::finishRecord(std::uint8_t marker, std::string_view failureId) {
  take(1)[0] = marker;
  std::ranges::fill(take(freeBytes()), 0);
  writeHeader(record_, recordCount() + 1);
  append(record_, failureId);
  used_ = relative::kData;
}

ListReader::ListReader(const Opening& opening, std::size_t bufferCount, std::string_view failureId)
    : DataSet(opening),
      buffers_(bufferCount * recordLength()),
      held_(bufferCount),
      failureId_(failureId) {}

std::size_t ListReader::chooseBuffer(const ListOptions& options,
                                     std::size_t buffersPerSection) const {
  if (options.section >= ctl().sectionCount) refuse("DS00E");
  if (options.buffer < 1 || options.buffer > buffersPerSection) refuse("DS00F");
  const std::size_t buffer = options.section * buffersPerSection + options.buffer - 1;
  if (buffer >= bufferCount()) refuse("DS00G");
  requireUsable();
  return buffer;
}

void ListReader::bringIn(std::size_t buffer, std::uint32_t number) {
  held_[buffer] = 0;
  const auto holder = std::ranges::find(held_, number);
  if (holder != held_.end()) {
    storeBytes(bytesOf(buffer), 0, bytesOf(holder - held_.begin()));
  } else {
    readByNumber(number, bytesOf(buffer), failureId_);
    checkStamp(bytesOf(buffer));
  }
  held_[buffer] = number;
}

}  // namespace orn
