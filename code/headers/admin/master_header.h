// The header of the master file, of which the master base segment holds a copy.
#pragma once

#include <array>

#include "platform/services/time.h"

namespace orn {

class KOVShMtHeaderEntry {
 public:
  static constexpr std::uint16_t kVersion = 2;
  static constexpr std::uint16_t kRelease = 200;

  KOVShMtHeaderEntry() { init(); }
  void init();  // leaves the time alone

  // Raises 1004 unless this is the header of a master file of our version and release.
  void check() const;

  std::uint16_t get_version() const { return version_; }
  std::uint16_t get_release() const { return release_; }
  const KOVTime& get_time() const { return time_; }
  void set_time(const KOVTime& time) { time_ = time; }

  void write(KOVMediaInterface& media) const;
  void read(KOVMediaInterface& media);

 private:
  [[maybe_unused]] std::uint32_t reserved_ = 0;
  std::array<char, 8> eyeCatcher_{};
  KOVTime time_;
  [[maybe_unused]] std::array<std::uint8_t, 8> reservedForTime_{};
  std::uint16_t release_ = 0;
  std::uint16_t version_ = 0;
};

}  // namespace orn
