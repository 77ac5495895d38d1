// Where the fields of a query's result lie, in session data and in the reply of "GETL".
#pragma once

#include <cstddef>
#include <string_view>

namespace orn {

// An entry: document number (4), value (4), flag (1), and 3 bytes that are not used.
namespace result_entry {
inline constexpr std::size_t kSize = 12;
inline constexpr std::size_t kUsedSize = 9;
}  // namespace result_entry

// Block 0 of "QURESULT". A module may make it longer.
namespace result_header {
inline constexpr std::string_view kItem = "QURESULT";
inline constexpr std::size_t kSize = 56;
inline constexpr std::size_t kLabel = 35;
inline constexpr std::size_t kLabelSize = 8;
}  // namespace result_header

// "QURYDOCL": block 0 is its header, and the later blocks hold the entries.
namespace document_list {
inline constexpr std::string_view kItem = "QURYDOCL";
inline constexpr std::size_t kHeaderSize = 60;
inline constexpr std::size_t kTracedFields = 30;
inline constexpr std::size_t kTracedSize = 24;
inline constexpr std::size_t kValue = 48;
inline constexpr std::size_t kEntryCount = 52;

inline constexpr std::size_t kEntries = 32;
inline constexpr std::size_t kEntriesPerBlock = 250;
inline constexpr std::size_t kBlockSize = kEntries + kEntriesPerBlock * result_entry::kSize;
inline constexpr std::size_t kMostEntries = 0xFFFF * kEntriesPerBlock;
}  // namespace document_list

// Offsets in the request area.
namespace result_page {
inline constexpr std::size_t kQuery = 74;
inline constexpr std::size_t kLabel = 76;
inline constexpr std::size_t kValue = 84;
inline constexpr std::size_t kTotalEntries = 88;
inline constexpr std::size_t kCount = 92;
inline constexpr std::size_t kEntries = 96;
}  // namespace result_page

}  // namespace orn
