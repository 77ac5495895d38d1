// How the routines that build and reorganise a generation report to the indexing pipeline.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace orn {

// Five characters that name a failure, such as "UP404"; blanks while there is none.
class ReasonId {
 public:
  constexpr ReasonId() = default;
  constexpr ReasonId(const char (&id)[6]) : text_{id[0], id[1], id[2], id[3], id[4]} {}

  constexpr std::string_view view() const { return {text_.data(), text_.size()}; }
  bool isSet() const { return *this != ReasonId(); }
  bool operator==(const ReasonId&) const = default;

 private:
  std::array<char, 5> text_ = {' ', ' ', ' ', ' ', ' '};
};

inline constexpr std::uint32_t kStepFailed = 8;
inline constexpr std::uint32_t kStepOutOfStorage = 16;
// What the routines around a collection return; their result record then says kStepFailed.
inline constexpr std::uint32_t kCollectionFailed = 55;

// The result record. A routine that succeeds leaves it alone; one that fails sets both fields, and
// never the return code to 0.
struct Pavseqrb {
  void fail(ReasonId id, std::uint32_t code = kStepFailed) {
    returnCode = code;
    reason = id;
  }

  std::uint32_t returnCode = 0;
  ReasonId reason;
};

}  // namespace orn
