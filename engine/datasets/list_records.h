// The records under document lists and occurrence lists: a stream of bytes that ends with a marker.
#pragma once

#include <vector>

#include "code/eheaders/list_access.h"
#include "engine/datasets/data_set.h"

namespace orn {

class ListWriter : public DataSet {
 public:
  bool hasPendingRecord() const override { return used_ != 0; }

 protected:
  ListWriter(const Opening& opening, std::uint8_t finalMarker);

  // Begins the first record of this open, unless that has been done.
  void start() {
    if (used_ == 0) used_ = relative::kData;
  }

  ByteSpan record() { return record_; }
  std::size_t used() const { return used_; }
  std::size_t freeBytes() const { return record_.size() - used_; }
  bool fits(std::size_t size) const { return size < freeBytes(); }  // the marker needs a byte
  ListPosition position() const { return recordCount() * record_.size() + used_; }

  // The next `size` bytes of the record, for the caller to fill.
  ByteSpan take(std::size_t size) {
    const ByteSpan taken = slice(record(), used_, size);
    used_ += size;
    return taken;
  }
  void giveBack(std::size_t size) { used_ -= size; }

  // Ends the record with the marker, appends it and begins the next.
  void finishRecord(std::uint8_t marker, std::string_view failureId);

 private:
  void writePendingRecord(std::string_view failureId) override {
    finishRecord(finalMarker_, failureId);
  }

  Bytes record_;
  std::size_t used_ = 0;
  std::uint8_t finalMarker_;
};

// The options that both readers know.
struct ListOptions {
  explicit ListOptions(ReadOptions options) {
    for (const ReadOption& option : options) {
      if (option.tag == ReadTag::First) first = option.value;
      if (option.tag == ReadTag::Section) section = option.value;
      if (option.tag == ReadTag::Buffer) buffer = option.value;
    }
  }

  std::uint32_t first = 0;
  std::uint32_t section = 0;
  std::uint32_t buffer = 1;
};

// Reads through several buffers, so that lists can be read side by side.
class ListReader : public DataSet {
 protected:
  ListReader(const Opening& opening, std::size_t bufferCount, std::string_view failureId);

  std::size_t bufferCount() const { return held_.size(); }
  std::size_t chooseBuffer(const ListOptions& options, std::size_t buffersPerSection) const;

  // The record with that number, in the given buffer.
  ByteView load(std::size_t buffer, std::uint32_t number) {
    if (held_[buffer] != number) bringIn(buffer, number);
    return bytesOf(buffer);
  }

 private:
  ByteSpan bytesOf(std::size_t buffer) const {
    return buffers_.span().subspan(buffer * recordLength(), recordLength());
  }
  void bringIn(std::size_t buffer, std::uint32_t number);

  RawBytes buffers_;
  std::vector<std::uint32_t> held_;  // for each buffer the number of its record, or 0
  std::string_view failureId_;
};

}  // namespace orn
