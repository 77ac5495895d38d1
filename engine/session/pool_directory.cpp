// The directory of the session-data pools: which there are, and which item lives in which.
#include <algorithm>

#include "code/eheaders/session_control_block.h"
#include "code/eheaders/system_control_block.h"
#include "engine/session/session_pools.h"

namespace orn {
namespace {

// Opens and closes the session-data pools as a group or singly, and finds the pool for a record's
// key. Two constant tables drive it: one lists the pools, the other ties each item to a pool by
// its index. The open flags live in the session and exist only between Start and End, so other
// operations are refused outside that span.
constexpr std::uint8_t kUnknownItem = 4;
constexpr std::uint8_t kRefused = 8;

struct PoolRow {
  std::string_view name;
  bool openedAtSignOn;
};

// The order matters: the item table and the open flags both refer to a pool by its position here.
constexpr std::array<PoolRow, SessionPools::kDirectorySize> kPools = {{
    {"KOVSDD01", true},
    {"KOVSDQ01", true},
    {"KOVSDR01", true},
    {"KOVSDW01", true},
    {"KOVSDS01", false},
    {"KOVSDI01", false},
    {"KOVSDJ01", false},
    {"KOVSDX01", false},
    {"KOVSDY01", false},
    {"KOVSDZ01", false},
}};

struct ItemRow {
  // Two letters are a tag, which stands in a key in the place of the number.
  bool isTag() const { return name.size() == 2; }

  std::string_view name;
  std::size_t pool;
};

// Names other than tags are padded to eight characters, and dpools compares them whole, so
// "PAVPDLU " needs its blank.
constexpr ItemRow kItems[] = {
    {"DC", 0},       {"SN", 0},       {"AC", 0},       {"SA", 0},       {"ACCSOCCL", 0},
    {"ACCSDELS", 0}, {"CANDDELS", 0}, {"NEWSDELS", 0}, {"SQRYOCCL", 4}, {"IQRYOCCL", 5},
    {"JQRYOCCL", 6}, {"QURYTEXT", 1}, {"QUARGUML", 1}, {"QUROPRTR", 2}, {"QURYPNDL", 2},
    {"QURYFDLT", 2}, {"QURWORDL", 3}, {"QURYOCCL", 1}, {"QURESULT", 1}, {"QURYDOCL", 1},
    {"PAVPDLU ", 7}, {"PAVUDLU ", 8}, {"PAVSECR ", 9},
};

bool matches(const ItemRow& row, const SessionKey& key) {
  const std::size_t start = row.isTag() || isNumbered(key) ? 0 : sizeof(std::uint16_t);
  return asText(key.bytes).substr(start).starts_with(row.name);
}

// A failed open leaves the flag false, so a later request for the same pool tries again.
void openPool(SystemCtlBlk& scb, std::size_t pool, bool& isOpen) {
  if (!isOpen) isOpen = sdmopen(scb, kPools[pool].name).ok();
}

// The flag drops whatever sdmclose returns. A pool that is not open leaves the code as it was.
void closePool(SystemCtlBlk& scb, std::size_t pool, bool& isOpen, std::uint8_t& code) {
  if (isOpen) code = sdmclose(scb, kPools[pool].name).returnCode;
  isOpen = false;
}

}  // namespace

std::uint8_t dpools(SystemCtlBlk& scb, PoolOperation operation, std::string_view item) {
  const bool opens = operation == PoolOperation::Start || operation == PoolOperation::Open;
  const bool closes = operation == PoolOperation::Close || operation == PoolOperation::End;
  if (!scb.session || !(opens || closes)) return kRefused;

  const ItemRow* only = nullptr;
  if (!item.empty()) {
    only = std::ranges::find(kItems, item, &ItemRow::name);
    // A tag is no item that a caller can open or close by name.
    if (only == std::end(kItems) || only->isTag()) return kUnknownItem;
  }

  auto& opened = scb.session->pools->openedByDirectory;
  if (operation == PoolOperation::Start && !opened) opened.emplace();
  if (!opened) return kRefused;

  std::uint8_t code = 0;
  for (std::size_t pool = 0; pool < kPools.size(); ++pool) {
    // With an item, only its pool is meant: "SQRYOCCL" touches just pool 4. Without one, closing
    // covers the whole directory, but opening covers only the pools marked for sign-on, the first
    // four.
    const bool meant = only != nullptr ? only->pool == pool : closes || kPools[pool].openedAtSignOn;
    if (meant && opens) openPool(scb, pool, (*opened)[pool]);
    if (meant && closes) closePool(scb, pool, (*opened)[pool], code);
  }
  if (operation == PoolOperation::End) opened.reset();
  return code;
}

std::string_view poolOf(SystemCtlBlk& scb, const SessionKey& key) {
  if (!scb.session) return {};
  // Remembers the row of the last match, so a run of keys for one item skips the search. A miss
  // leaves it unchanged.
  std::size_t& recent = scb.session->pools->recentItemRow;
  if (!matches(kItems[recent], key)) {
    const ItemRow* row =
        std::ranges::find_if(kItems, [&](const ItemRow& item) { return matches(item, key); });
    if (row == std::end(kItems)) return {};
    recent = row - kItems;
  }
  return kPools[kItems[recent].pool].name;
}

}  // namespace orn
