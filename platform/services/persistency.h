// Records that write themselves to a medium and read themselves back.
#pragma once

#include <array>
#include <type_traits>

#include "platform/os/bytes.h"

namespace orn {

// Something that takes and gives fields: integers little-endian in their own width, without any
// framing. A failure sticks: later puts do nothing and later gets give zeros, so a caller writes
// or reads a whole record and then asks `fail`.
class KOVMediaInterface {
 public:
  virtual ~KOVMediaInterface() = default;

  virtual void putBytes(ByteView bytes) = 0;
  virtual void getBytes(ByteSpan bytes) = 0;
  virtual void endRecord() {}

  template <typename T>
  requires std::is_integral_v<T> || std::is_enum_v<T>
  void put(T value) {
    const auto bytes = std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(value);
    putBytes(bytes);
  }
  template <typename T>
  requires std::is_integral_v<T> || std::is_enum_v<T>
  void get(T& value) {
    static_assert(!std::is_same_v<T, bool>, "not every byte is a bool");
    std::array<std::uint8_t, sizeof(T)> bytes;
    getBytes(bytes);
    value = std::bit_cast<T>(bytes);
  }
  template <typename T>
  T get() {
    T value;
    get(value);
    return value;
  }

  bool fail() const { return failed_; }
  // Also for a reader that finds a field which cannot be right.
  void setFail() { failed_ = true; }

 protected:
  void clearFail() { failed_ = false; }

 private:
  bool failed_ = false;
};

class KOVPersistency {
 public:
  virtual ~KOVPersistency() = default;
  virtual void write(KOVMediaInterface& media) const = 0;
  virtual void read(KOVMediaInterface& media) = 0;
};

// Lets a record that has plain `write` and `read` members, as those in shared memory do, pass for
// a KOVPersistency: file.write(Persistent(entry)). Over a const record it can only write.
template <typename Record>
class Persistent final : public KOVPersistency {
 public:
  explicit Persistent(Record& record) : record_(record) {}

  void write(KOVMediaInterface& media) const override { record_.write(media); }
  void read(KOVMediaInterface& media) override {
    if constexpr (std::is_const_v<Record>) {
      media.setFail();
    } else {
      record_.read(media);
    }
  }

 private:
  Record& record_;
};

// A medium in memory: puts append, gets take from the front.
class MemoryMedia final : public KOVMediaInterface {
 public:
  explicit MemoryMedia(Bytes bytes = {}) : bytes_(std::move(bytes)) {}

  void putBytes(ByteView bytes) override;
  void getBytes(ByteSpan bytes) override;

  const Bytes& bytes() const { return bytes_; }
  // Starts again with `size` zero bytes, which the caller may fill.
  ByteSpan reset(std::size_t size = 0);

 private:
  Bytes bytes_;
  std::size_t position_ = 0;
};

}  // namespace orn
