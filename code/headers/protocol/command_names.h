// The 26 commands by name, and the numbers that requests and replies carry beside their items.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "code/headers/admin/index_types.h"

namespace orn {

// A name as it travels: in EBCDIC.
class CommandName {
 public:
  consteval explicit CommandName(std::string_view capitals) : length_(capitals.size()) {
    for (std::size_t i = 0; i < length_; ++i) {
      const char c = capitals[i];
      bytes_.at(i) = static_cast<char>(c <= 'I'   ? 0xC1 + (c - 'A')
                                       : c <= 'R' ? 0xD1 + (c - 'J')
                                                  : 0xE2 + (c - 'S'));
    }
  }

  constexpr std::string_view bytes() const { return {bytes_.data(), length_}; }

 private:
  std::array<char, 12> bytes_{};
  std::size_t length_;
};

namespace command {

inline constexpr CommandName kSearch("KOVSRCHSRCH");
inline constexpr CommandName kQueryAdminTable("KOVQADMT");
inline constexpr CommandName kGetDocumentInputTable("KOVSRCHGDIT");
inline constexpr CommandName kQueryServer("KOVQSERV");
inline constexpr CommandName kGetIndexState("KOVSRCHGIXE");
inline constexpr CommandName kUpdateIndex("KOVUPDAT");
inline constexpr CommandName kScheduleDocument("KOVSRCHIDOC");
inline constexpr CommandName kClearIndexQueue("KOVCLRIQ");
inline constexpr CommandName kReorgIndex("KOVREORG");
inline constexpr CommandName kSuspendIndex("KOVSRCHSIDX");
inline constexpr CommandName kResumeIndex("KOVSRCHRIDX");
inline constexpr CommandName kInteractiveSearch("KOVSRCHISRC");
inline constexpr CommandName kSetDocumentInputTable("KOVSRCHSDIT");
inline constexpr CommandName kGetIndexingRules("KOVSRCGIDXR");
inline constexpr CommandName kSetIndexingRules("KOVSRCSIDXR");
inline constexpr CommandName kGetIndexingMessages("KOVSRCGIDXM");
inline constexpr CommandName kDeleteIndexingMessages("KOVSRCDIDXM");
inline constexpr CommandName kGetIndexNames("KOVSRCHGIXN");
inline constexpr CommandName kSetIndexFunctionStatus("KOVSIDXS");
inline constexpr CommandName kGetIndexFunctionStatus("KOVGIDXS");
inline constexpr CommandName kGetIndexInfo("KOVGIXIF");
inline constexpr CommandName kDeleteIndex("KOVDLIDX");
inline constexpr CommandName kClearIndex("KOVCLIDX");
inline constexpr CommandName kCreateIndex("KOVCRIDX");
inline constexpr CommandName kCleanUpIndex("KOVSACLE");
inline constexpr CommandName kGetIndexModelFile("KOVGIXMF");

}  // namespace command

enum class SuspendMode : std::uint8_t { Completely = 0, QueriesOnly = 1 };
enum class FunctionAction : std::uint16_t { Enable = 1, Disable = 2, ResetError = 3 };
enum class ReportedState : std::uint16_t { Suspended = 0, Active = 2, QueriesOnly = 3 };

// How an index type is spelled when an index is created or described.
struct TypeSpelling {
  static constexpr std::uint8_t kNoSubtype = 0;

  KOVIndexType indexType;
  std::uint8_t type;
  std::uint8_t subtype = kNoSubtype;
};

inline constexpr TypeSpelling kTypeSpellings[] = {
    {kLinguisticIndex, 1}, {kDualIndex, 3, 2},      {kPreciseIndex, 3},       {kFeatureIndex, 1, 1},
    {kNgramIndex, 5},      {kCaseNgramIndex, 5, 3}, {kInflectionIndex, 3, 4},
};

}  // namespace orn
