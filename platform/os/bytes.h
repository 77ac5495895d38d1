// Runs of bytes, and the one set of checked accessors for the integers inside them.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <exception>
#include <span>
#include <string_view>
#include <vector>

namespace orn {

// Reads and writes integers and runs of bytes at checked offsets. The accessors cut their field
// with slice(), so one that doesn't fit throws before any of its bytes are touched. Little-endian
// values are copied as they lie in memory, which is why the host must be little-endian, and
// big-endian ones are reversed on the way. ByteReader and ByteWriter add a position that moves on
// only after the check has passed. Views, readers and writers own nothing, so the bytes must
// outlive them.
static_assert(std::endian::native == std::endian::little);

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using ByteSpan = std::span<std::uint8_t>;

inline ByteView asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline ByteSpan asWritableBytes(std::span<char> text) {
  return {reinterpret_cast<std::uint8_t*>(text.data()), text.size()};
}
inline std::string_view asText(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Thrown by every accessor below instead of reaching outside its bytes. A reader of untrusted
// bytes catches it and reports its own failure.
class BoundsError : public std::exception {
 public:
  const char* what() const noexcept override { return "a field lies outside its record"; }
};

inline void checkBounds(std::size_t size, std::size_t offset, std::size_t length) {
  // Comparing with what is left avoids offset + length, which could wrap around. With size 10,
  // offset 8 and length 3, 3 > 2 throws. An empty field at the very end, offset 10 and length 0,
  // passes.
  if (offset > size || length > size - offset) [[unlikely]] {
    throw BoundsError();
  }
}

template <typename T>
std::span<T> slice(std::span<T> bytes, std::size_t offset, std::size_t length) {
  checkBounds(bytes.size(), offset, length);
  return bytes.subspan(offset, length);
}

// 0x1234 becomes 0x3412; a single byte falls through unchanged.
template <std::integral T>
constexpr T reverseBytes(T value) {
  if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(value));
  if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(value));
  if constexpr (sizeof(T) == 8) return static_cast<T>(__builtin_bswap64(value));
  return value;
}

// The width is always spelled out: loadLE<std::uint16_t>(record, kCountOffset).
template <std::integral T>
T loadLE(ByteView bytes, std::size_t offset) {
  T value;
  // The copy allows a field at any offset, aligned or not.
  std::memcpy(&value, slice(bytes, offset, sizeof(T)).data(), sizeof(T));
  return value;
}
template <std::integral T>
T loadBE(ByteView bytes, std::size_t offset) {
  return reverseBytes(loadLE<T>(bytes, offset));
}
// type_identity_t keeps T from being deduced from the value, so a call that doesn't name the width
// won't compile. A wider value is cut to T: 0x12345 stored as 16 bits becomes 0x2345.
template <std::integral T>
void storeLE(ByteSpan bytes, std::size_t offset, std::type_identity_t<T> value) {
  std::memcpy(slice(bytes, offset, sizeof(T)).data(), &value, sizeof(T));
}
template <std::integral T>
void storeBE(ByteSpan bytes, std::size_t offset, std::type_identity_t<T> value) {
  storeLE<T>(bytes, offset, reverseBytes(value));
}
// The two runs may overlap.
inline void storeBytes(ByteSpan bytes, std::size_t offset, ByteView value) {
  const ByteSpan target = slice(bytes, offset, value.size());
  // An empty view may have a null pointer, which memmove must not be given even for zero bytes.
  if (!value.empty()) std::memmove(target.data(), value.data(), value.size());
}

// `value` must not lie inside `bytes`, since the insertion may move the vector's storage.
inline void appendBytes(Bytes& bytes, ByteView value) {
  bytes.insert(bytes.end(), value.begin(), value.end());
}
template <std::integral T>
void appendLE(Bytes& bytes, std::type_identity_t<T> value) {
  // Growing first makes room for the store, whose offset is the old size.
  bytes.resize(bytes.size() + sizeof(T));
  storeLE<T>(bytes, bytes.size() - sizeof(T), value);
}
template <std::integral T>
void appendBE(Bytes& bytes, std::type_identity_t<T> value) {
  appendLE<T>(bytes, reverseBytes(value));
}

// Takes fields one after the other from the front of a run of bytes.
class ByteReader {
 public:
  explicit ByteReader(ByteView bytes = {}) : bytes_(bytes) {}

  // The result is a view into the underlying bytes, not a copy. After a throw the position is
  // unchanged, so a shorter field can still be read.
  ByteView bytes(std::size_t length) {
    const ByteView taken = slice(bytes_, position_, length);
    position_ += length;
    return taken;
  }
  std::uint8_t byte() { return bytes(1)[0]; }
  template <std::integral T>
  T le() {
    return loadLE<T>(bytes(sizeof(T)), 0);
  }
  template <std::integral T>
  T be() {
    return reverseBytes(le<T>());
  }

  std::size_t position() const { return position_; }
  // The position never passes the size, so this can't wrap around.
  std::size_t remaining() const { return bytes_.size() - position_; }
  bool atEnd() const { return remaining() == 0; }
  ByteView rest() const { return bytes_.subspan(position_); }

 private:
  ByteView bytes_;
  std::size_t position_ = 0;
};

// Puts fields one after the other into a run of bytes of fixed size.
class ByteWriter {
 public:
  explicit ByteWriter(ByteSpan bytes) : bytes_(bytes) {}

  void bytes(ByteView value) {
    storeBytes(bytes_, position_, value);
    position_ += value.size();
  }
  void byte(std::uint8_t value) { le<std::uint8_t>(value); }
  template <std::integral T>
  void le(std::type_identity_t<T> value) {
    // With 3 bytes left, a 32-bit value throws here and nothing of it is written.
    storeLE<T>(bytes_, position_, value);
    position_ += sizeof(T);
  }
  template <std::integral T>
  void be(std::type_identity_t<T> value) {
    le<T>(reverseBytes(value));
  }

  std::size_t position() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }
  ByteSpan written() const { return bytes_.first(position_); }

 private:
  ByteSpan bytes_;
  std::size_t position_ = 0;
};

}  // namespace orn
