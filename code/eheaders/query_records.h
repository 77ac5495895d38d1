// The result of a query on its way out: in session data, through "GETL" and through "GLAD".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "code/eheaders/request_area.h"
#include "platform/services/request_parameters.h"

namespace orn {

struct SystemCtlBlk;

struct ResultEntry {
  bool operator==(const ResultEntry&) const = default;

  std::uint32_t document = 0;  // its internal number
  std::uint32_t value = 0;
  std::uint8_t flag = 0;
};

// What a module may say about a result as a whole; "GETL" hands it on.
struct ResultSummary {
  std::array<std::uint8_t, 8> label{};
  std::uint32_t value = 0;
};

// Writes the "QURESULT" and "QURYDOCL" records of a query. False when session data refuses one, or
// when there are more entries than the 65535 blocks of a list hold.
[[nodiscard]] bool storeQueryResult(SystemCtlBlk& scb, std::uint16_t query,
                                    const ResultSummary& summary,
                                    std::span<const ResultEntry> entries);

// The reply of "GETL <query or *> [C] [first | first-last]". While the area `hasMore`, the return
// code is 4 and "GETL" without parameters gives the next entries.
class ResultPage {
 public:
  explicit ResultPage(const RequestArea& area) : area_(area.bytes()) {}

  std::uint16_t query() const;
  ResultSummary summary() const;
  std::uint32_t totalEntries() const;  // of the query
  std::uint32_t count() const;         // in this reply
  ResultEntry operator[](std::size_t index) const;

 private:
  ByteView area_;
};

// What follows each id in the reply of "GLAD".
enum class ReplyOption : char {
  None = ' ',         // the 4 bytes that the id map keeps with the id
  Flag = 'F',         // the same, with the entry's flag in place of the first
  Value = 'G',        // the entry's value in their place
  AppendValue = 'Y',  // those 4 bytes, then the entry's value
};

// The parameters of "GLAD", which turns document numbers, in any order, into external ids.
//
// The reply data holds, for each entry that is kept, a 16-bit length that counts itself, the id,
// and what the session's ReplyOption asks for; then a 16-bit zero. The reply stops before an entry
// that does not fit.
struct GladParameters : ParameterRecord {
  std::span<const ResultEntry> entries;
  // Optional: {length byte counting itself, mode letter, text}, one after the other. The first
  // mode counts. 'P' keeps the ids that begin with a text and a backslash, 'Q' those that equal
  // one.
  ByteView patterns;

  std::uint32_t written = 0;    // out: entries in the reply
  std::uint32_t processed = 0;  // out: entries that were written or dropped
  std::optional<std::vector<std::string>> patternTable;  // built by the first call, for the next
};

}  // namespace orn
