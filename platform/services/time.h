// Points in time: microseconds since 1970, UTC. Both classes are fit for shared memory.
#pragma once

#include <array>
#include <compare>
#include <string>
#include <string_view>

#include "platform/services/persistency.h"

namespace orn {

// A time, or "reset": none, which is earlier than any. On a medium: 64 bits.
class KOVTime {
 public:
  KOVTime() = default;  // reset
  explicit KOVTime(std::uint64_t microseconds)
      : high_(microseconds >> 32), low_(static_cast<std::uint32_t>(microseconds)) {}
  static KOVTime now();

  void init() { reset(); }
  void reset() { *this = KOVTime(); }
  void refresh() { *this = now(); }
  bool isReseted() const { return microseconds() == 0; }

  std::uint64_t microseconds() const { return std::uint64_t{high_} << 32 | low_; }
  // The form that goes into replies: 8 bytes, the microseconds big-endian.
  std::string get_timeString() const;
  // For people: "2026-01-31 12:00:00.000000", or "never".
  std::string text() const;

  void write(KOVMediaInterface& media) const { media.put(microseconds()); }
  void read(KOVMediaInterface& media) { *this = KOVTime(media.get<std::uint64_t>()); }

  auto operator<=>(const KOVTime&) const = default;

 private:
  // In halves, because the records of shared tables are aligned to four bytes only.
  std::uint32_t high_ = 0;
  std::uint32_t low_ = 0;
};

// A time as 16 decimal digits, which sort as the times do. On a medium: those 16 bytes.
class KOVTime16 {
 public:
  static constexpr std::size_t kLength = 16;

  KOVTime16() : KOVTime16(KOVTime()) {}
  explicit KOVTime16(const KOVTime& time);
  explicit KOVTime16(std::string_view stamp);  // the first 16 bytes, whatever they are
  static KOVTime16 now() { return KOVTime16(KOVTime::now()); }

  void refresh() { *this = now(); }
  // Moves back by the time frame, one hour.
  void substractTimeframe();

  std::string_view view() const { return {digits_.data(), kLength}; }
  KOVTime time() const;  // reset when the bytes are not all digits

  void write(KOVMediaInterface& media) const { media.putBytes(asBytes(view())); }
  void read(KOVMediaInterface& media) { media.getBytes(asWritableBytes(digits_)); }

  bool operator==(const KOVTime16&) const = default;
  std::strong_ordering operator<=>(const KOVTime16& other) const { return view() <=> other.view(); }

 private:
  std::array<char, kLength> digits_{};
};

}  // namespace orn
