// What the areas that callers hand to the data-set functions have in common.
#pragma once

#include <algorithm>
#include <memory>

#include "platform/os/bytes.h"

namespace orn {

// A view of an area's bytes, which the caller owns: those of a chained buffer, or see `OwnedArea`.
// Each kind of area derives from it and alone knows how its data is laid out. Making a view
// empties the area and touches nothing but the header.
//
//    0  eye-catcher      26  bytes used      30  count
//   24  size             28  capacity        32  data
class CallerArea {
 public:
  static constexpr std::size_t kHeaderSize = 32;
  static constexpr std::size_t kMaxSize = 0xFFFF;

  ByteSpan bytes() const { return bytes_; }  // the whole area, header included
  std::size_t size() const { return bytes_.size(); }

 protected:
  enum class Field : std::size_t { Size = 24, Used = 26, Capacity = 28, Count = 30 };

  CallerArea(ByteSpan bytes, std::string_view eyeCatcher)
      : bytes_(bytes.first(std::min(bytes.size(), kMaxSize))) {
    std::ranges::fill(slice(bytes_, 0, kHeaderSize), 0);
    storeBytes(bytes_, 0, asBytes(eyeCatcher));
    set(Field::Size, size());
  }

  std::size_t get(Field field) const {
    return loadLE<std::uint16_t>(header(), static_cast<std::size_t>(field));
  }
  void set(Field field, std::size_t value) {
    storeLE<std::uint16_t>(header(), static_cast<std::size_t>(field), value);
  }
  ByteSpan data() const { return bytes_.subspan(kHeaderSize); }

 private:
  ByteSpan header() const { return bytes_.first(kHeaderSize); }

  ByteSpan bytes_;
};

// Bytes on the heap that nobody has paid to clear.
class RawBytes {
 public:
  explicit RawBytes(std::size_t size)
      : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(size)), size_(size) {}

  ByteSpan span() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_;
};

// An area together with its bytes: OwnedArea<SpanBuffer> spans(SpanBuffer::sizeFor(8)).
template <typename Area>
class OwnedArea : private RawBytes, public Area {
 public:
  explicit OwnedArea(std::size_t size = Area::kUsualSize) : RawBytes(size), Area(span()) {}
};

}  // namespace orn
