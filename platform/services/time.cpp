// The forms of a point in time.
#include "platform/services/time.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "platform/os/clock.h"

namespace orn {
namespace {

constexpr std::uint64_t kSecond = 1'000'000;
constexpr std::uint64_t kTimeFrame = 3600 * kSecond;

}  // namespace

KOVTime KOVTime::now() { return KOVTime(os::nowMicroseconds()); }

std::string KOVTime::get_timeString() const {
  std::string form(sizeof(std::uint64_t), '\0');
  // Big-endian, so that comparing the bytes orders the times.
  storeBE<std::uint64_t>(asWritableBytes(form), 0, microseconds());
  return form;
}

std::string KOVTime::text() const {
  if (isReseted()) return "never";
  const std::time_t seconds = microseconds() / kSecond;
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[48];
  const std::size_t length = std::strftime(text, sizeof text, "%F %T", &parts);
  // Starts on the zero byte that strftime left, as its length does not count it; 19 characters and
  // 7 more fit easily.
  std::snprintf(text + length, sizeof text - length, ".%06u",
                static_cast<unsigned>(microseconds() % kSecond));
  return text;
}

KOVTime16::KOVTime16(const KOVTime& time) {
  std::uint64_t rest = time.microseconds();
  // Fills from the last digit, so 1500000 becomes "0000000001500000"; the leading zeros make text
  // order match time order.
  for (auto digit = digits_.rbegin(); digit != digits_.rend(); ++digit, rest /= 10) {
    *digit = static_cast<char>('0' + rest % 10);
  }
}

// A stamp shorter than 16 bytes leaves zero bytes behind it, which `time` then reads as reset.
KOVTime16::KOVTime16(std::string_view stamp) { stamp.copy(digits_.data(), kLength); }

KOVTime KOVTime16::time() const {
  std::uint64_t microseconds = 0;
  const char* end = digits_.data() + kLength;
  // Parsing stops at the first byte that is no digit, so only 16 digits reach the end; they cannot
  // overflow 64 bits.
  const bool allDigits = std::from_chars(digits_.data(), end, microseconds).ptr == end;
  return allDigits ? KOVTime(microseconds) : KOVTime();
}

// Raising the time to at least one hour first keeps the unsigned difference from wrapping:
// 3600000005 becomes 5, and anything earlier than an hour, or reset, becomes 0.
void KOVTime16::substractTimeframe() {
  *this = KOVTime16(KOVTime(std::max(time().microseconds(), kTimeFrame) - kTimeFrame));
}

}  // namespace orn
