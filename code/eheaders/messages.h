// The messages through which engine routines report: an id, a severity and typed inserts.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "code/eheaders/request_area.h"

namespace orn {

struct SystemCtlBlk;

// Holds a copy of its data.
struct MessageInsert {
  static MessageInsert characters(std::string_view text) { return {'C', std::string(text)}; }
  static MessageInsert hexadecimal(ByteView bytes) { return {'H', std::string(asText(bytes))}; }
  // One byte is shown unsigned; two and four bytes are shown signed.
  template <std::integral T>
  static MessageInsert number(T value) {
    static_assert(sizeof(T) <= sizeof(std::int32_t));
    std::string data(sizeof(T), '\0');
    storeLE<T>(asWritableBytes(data), 0, value);
    return {'N', std::move(data)};
  }

  char type;  // 'C', 'H' or 'N', in either case
  std::string data;
};

// A message that may be filled in one place and issued in another.
struct MessageBlock {
  static constexpr std::size_t kMaxInserts = 10;  // further ones are left out

  std::string id;
  Severity severity = Severity::Note;
  std::vector<MessageInsert> inserts;
};

// Issues the message: traces it, and makes it the result of the running request if it is the worst
// so far. Inserts that go on behind 1024 characters end abnormally with "MSG10".
void kovputMsg(SystemCtlBlk& scb, std::string_view module, const MessageBlock& message);

inline void kovputMsg(SystemCtlBlk& scb, std::string_view module, std::string_view id,
                      Severity severity, std::initializer_list<MessageInsert> inserts = {}) {
  kovputMsg(scb, module, MessageBlock{std::string(id), severity, inserts});
}

}  // namespace orn
