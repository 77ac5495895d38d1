// The buffers in which callers and the data-set functions hand each other entries.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/services/engine_services.h"

namespace orn {

// The bytes of a buffer (little-endian):
//
//    0  16  eye-catcher
//   16   8  zero
//   24   2  size, this header included
//   26   2  bytes used; 32 in a new buffer
//   28   2  for its user: a span buffer's capacity
//   30   2  for its user: the count of entries
//   32      data
//
// The object itself holds the links and is the start of a storage block, which its bytes follow.
// So it is made only by `g_eye_make_buf` or `makeBuffer`, and freed like any block.
class alignas(16) ChainedBuffer {
 public:
  static constexpr std::size_t kEyeCatcherLength = 16;
  static constexpr std::size_t kSizeOffset = 24;
  static constexpr std::size_t kUsedOffset = 26;
  static constexpr std::size_t kCapacityOffset = 28;
  static constexpr std::size_t kCountOffset = 30;
  static constexpr std::size_t kHeaderSize = 32;
  static constexpr std::uint16_t kDefaultSize = 1024;

  ChainedBuffer(const ChainedBuffer&) = delete;
  ChainedBuffer& operator=(const ChainedBuffer&) = delete;

  ByteSpan bytes() { return {reinterpret_cast<std::uint8_t*>(this + 1), size_}; }
  ByteView bytes() const { return {reinterpret_cast<const std::uint8_t*>(this + 1), size_}; }
  ByteSpan data() { return bytes().subspan(kHeaderSize); }
  ByteView data() const { return bytes().subspan(kHeaderSize); }

  std::string_view eyeCatcher() const { return asText(bytes().first(kEyeCatcherLength)); }
  std::uint16_t size() const { return size_; }
  std::uint16_t used() const { return loadLE<std::uint16_t>(bytes(), kUsedOffset); }
  std::uint16_t capacity() const { return loadLE<std::uint16_t>(bytes(), kCapacityOffset); }
  std::uint16_t count() const { return loadLE<std::uint16_t>(bytes(), kCountOffset); }
  void setUsed(std::uint16_t value) { storeLE<std::uint16_t>(bytes(), kUsedOffset, value); }
  void setCapacity(std::uint16_t value) { storeLE<std::uint16_t>(bytes(), kCapacityOffset, value); }
  void setCount(std::uint16_t value) { storeLE<std::uint16_t>(bytes(), kCountOffset, value); }

  ChainedBuffer* next = nullptr;
  ChainedBuffer* previous = nullptr;

 private:
  friend int g_eye_make_buf(EngineContext&, ChainedBuffer*&, std::uint16_t, std::string_view, char,
                            std::string_view);
  explicit ChainedBuffer(std::uint16_t size) : size_(size) {}

  std::uint16_t size_;
};

// Puts a new zero-filled buffer into `cell` and returns 0, or kStorageShortage with `cell` as it
// was. With the chain flag 'Y' or 'y', `cell` holds the buffer behind which the new one is linked,
// and which gives its size and its eye-catcher where these are 0 or empty. Otherwise size 0 is
// 1024.
[[nodiscard]] int g_eye_make_buf(EngineContext& context, ChainedBuffer*& cell, std::uint16_t size,
                                 std::string_view eyeCatcher, char chainFlag = 'N',
                                 std::string_view storageName = {});

using BufferPtr = StoragePtr<ChainedBuffer>;

// A single buffer that frees itself; null when storage is short.
BufferPtr makeBuffer(EngineContext& context, std::uint16_t size, std::string_view eyeCatcher);

}  // namespace orn
