// A byte string of fixed capacity, for shared memory and for records of fixed length.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/services/errors.h"
#include "platform/services/persistency.h"

namespace orn {

// More than N bytes are error 1049, and change nothing.
// On a medium: a 32-bit length, then all N bytes.
template <std::uint32_t N>
class KOVShFixEntry {
 public:
  static constexpr std::uint32_t capacity() { return N; }

  KOVShFixEntry() = default;
  KOVShFixEntry(const char* bytes, std::size_t length) { set_value(bytes, length); }

  // The bytes behind the new length stay as they were.
  void set_value(const char* bytes, std::size_t length) {
    if (length > N) raise(Error::ValueTooLong);
    std::copy_n(bytes, length, value_.begin());
    length_ = length;
  }

  std::uint32_t get_length() const { return std::min(length_, N); }
  const char* get_value() const { return value_.data(); }  // not terminated
  const char* get_value(std::uint32_t& length) const {
    length = get_length();
    return get_value();
  }
  std::string_view view() const { return {get_value(), get_length()}; }

  bool operator==(const KOVShFixEntry& other) const { return view() == other.view(); }

  void write(KOVMediaInterface& media) const {
    media.put(length_);
    media.putBytes(asBytes({value_.data(), N}));
  }
  void read(KOVMediaInterface& media) {
    const auto length = media.get<std::uint32_t>();
    if (length > N) raise(Error::ValueTooLong);
    length_ = length;
    media.getBytes(asWritableBytes(value_));
  }

 private:
  std::uint32_t length_ = 0;
  std::array<char, N> value_{};
};

}  // namespace orn
