// Index stamps in packed decimal.
#include "code/eheaders/time_stamp.h"

#include "platform/os/bytes.h"
#include "platform/os/clock.h"

namespace orn {
namespace {

// A field of the stamp read as one big-endian number, in which a hexadecimal digit is a decimal
// one.
struct Field {
  unsigned shift;
  std::uint64_t mask;
  std::uint64_t highest;
};
constexpr Field kYear{48, 0xFFFF, 0x9999};
constexpr Field kDay{36, 0xFFF, 0x365};
constexpr Field kHour{24, 0xFF, 0x23};
constexpr Field kMinute{16, 0xFF, 0x59};
constexpr Field kSecond{8, 0xFF, 0x59};
constexpr Field kCounter{0, 0xFF, 0x99};
constexpr std::uint64_t kSign = std::uint64_t{0xF} << 32;

std::uint64_t packed(int value) {
  return value == 0 ? 0 : packed(value / 10) << 4 | static_cast<unsigned>(value % 10);
}

bool isDecimal(std::uint64_t digits) {
  return digits == 0 || ((digits & 0xF) <= 9 && isDecimal(digits >> 4));
}

IndexStamp stampOf(std::uint64_t number) {
  IndexStamp stamp;
  storeBE<std::uint64_t>(stamp, 0, number);
  return stamp;
}

// Counts on like a clock: the lowest field that is not at its highest moves, those below start
// over.
IndexStamp successorOf(const IndexStamp& stamp) {
  std::uint64_t number = loadBE<std::uint64_t>(stamp, 0);
  for (const Field& field : {kCounter, kSecond, kMinute, kHour, kDay, kYear}) {
    std::uint64_t value = number >> field.shift & field.mask;
    number &= ~(field.mask << field.shift);
    if (value >= field.highest) continue;
    do {
      ++value;
    } while (!isDecimal(value));
    return stampOf(number | value << field.shift | kSign);
  }
  return stamp;  // the end of the year 9999
}

}  // namespace

IndexStamp packTimestamp(const std::tm& time) {
  constexpr int kLastYearOfNextCentury = 96;
  const int year = time.tm_year + (time.tm_year <= kLastYearOfNextCentury ? 2000 : 1900);
  return stampOf(packed(year) << kYear.shift | packed(time.tm_yday) << kDay.shift | kSign |
                 packed(time.tm_hour) << kHour.shift | packed(time.tm_min) << kMinute.shift |
                 packed(time.tm_sec) << kSecond.shift);
}

void g_pack_timestamp(IndexStamp& stamp) {
  const auto seconds = static_cast<std::time_t>(os::nowMicroseconds() / 1'000'000);
  std::tm local{};
  localtime_r(&seconds, &local);
  stamp = packTimestamp(local);
}

IndexStamp stampAfter(const IndexStamp& newest) {
  IndexStamp now;
  g_pack_timestamp(now);
  return now > newest ? now : successorOf(newest);
}

}  // namespace orn
