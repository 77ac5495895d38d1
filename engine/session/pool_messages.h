// The message table of the session data manager.
#pragma once

#include <source_location>

#include "code/eheaders/session_data.h"

namespace orn::pool_message {

struct Row {
  // An ordinary refusal or warning is only its codes; no message is issued for it.
  operator SessionDataResult() const { return {returnCode, reason}; }

  std::string_view id;
  std::uint8_t returnCode;
  std::uint8_t reason;
};

inline constexpr Row kOpenAlready{"SD002", 4, 4};
inline constexpr Row kGetFromClosedPool{"SD006", 8, 4};
inline constexpr Row kNotFound{"SD007", 4, 0};
inline constexpr Row kRecordCut{"SD009", 4, 4};
inline constexpr Row kEmptyBuffer{"SD011", 8, 8};
inline constexpr Row kReplaced{"SD012", 4, 0};
inline constexpr Row kNoSlot{"SD014", 12, 0};
inline constexpr Row kPutIntoClosedPool{"SD015", 8, 4};
inline constexpr Row kNoRecord{"SD016", 8, 8};
inline constexpr Row kBadKeyLength{"SD017", 8, 8};
inline constexpr Row kReleaseInClosedPool{"SD018", 8, 4};
inline constexpr Row kNothingToRelease{"SD019", 4, 0};
inline constexpr Row kCloseOfClosedPool{"SD022", 8, 4};
inline constexpr Row kBadRecordLength{"SD023", 8, 16};
inline constexpr Row kReservedKey{"SD024", 8, 12};
inline constexpr Row kCounterNames{"SD028", 0, 0};
inline constexpr Row kCounterValues{"SD029", 0, 0};

// These go to `abandon`.
inline constexpr Row kNoIndexBlock{"SD003", 12, 0};
inline constexpr Row kNoDataBlock{"SD004", 12, 4};
inline constexpr Row kNoBuffer{"SD010", 12, 0};
inline constexpr Row kControlRecordNotStored{"SD021", 0, 0};
inline constexpr Row kDuplicateKey{"SD027", 16, 0};
inline constexpr Row kKeyMismatch{"SD030", 16, 0};
inline constexpr Row kSpilledRecordTooLong{"SD032", 16, 0};

// Issues the message, and ends abnormally with "SD00A".
[[noreturn]] void abandon(SystemCtlBlk& scb, const Row& row, std::string_view pool,
                          const std::source_location& location = std::source_location::current());

}  // namespace orn::pool_message
