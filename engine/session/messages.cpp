// Formatting and issuing the engine's messages.
#include "code/eheaders/messages.h"

#include <algorithm>

#include "code/eheaders/system_control_block.h"

namespace orn {
namespace {

// Turns a message's inserts into one comma-separated text and passes it to the request area, if
// there is one, and to the trace, if that is on. Each insert is formatted by its type letter, and
// an unknown letter adds nothing but keeps its comma. The limit is tested before an insert is
// added.
constexpr std::size_t kLongestText = 1024;

// An empty insert becomes one blank, so its place between the commas stays visible.
std::string asCharacters(std::string text) {
  std::ranges::replace(text, '\0', ' ');
  return text.empty() ? " " : text;
}

// The bytes 0A and FF become '0AFF'X.
std::string asHexadecimal(ByteView bytes) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text = "'";
  for (const std::uint8_t byte : bytes) text += {kDigits[byte / 16], kDigits[byte % 16]};
  return text + "'X";
}

// One byte is unsigned and longer numbers are signed: FF gives 255, but FF FF gives -1.
std::string asNumber(ByteView bytes) {
  if (bytes.size() == 1) return std::to_string(bytes[0]);
  if (bytes.size() == 2) return std::to_string(loadLE<std::int16_t>(bytes, 0));
  return std::to_string(loadLE<std::int32_t>(bytes, 0));
}

std::string format(const MessageInsert& insert) {
  switch (insert.type) {
    case 'C':
    case 'c':
      return asCharacters(insert.data);
    case 'H':
    case 'h':
      return asHexadecimal(asBytes(insert.data));
    case 'N':
    case 'n':
      return asNumber(asBytes(insert.data));
    default:
      return {};
  }
}

}  // namespace

void kovputMsg(SystemCtlBlk& scb, std::string_view module, const MessageBlock& message) {
  std::string text;
  for (std::size_t i = 0; i < std::min(message.inserts.size(), MessageBlock::kMaxInserts); ++i) {
    if (i > 0) text += ',';
    if (text.size() > kLongestText) g_abend_func(scb, "MSG10");
    text += format(message.inserts[i]);
  }
  if (scb.requestArea != nullptr) scb.requestArea->noteMessage(message.id, message.severity, text);
  if (scb.isTracing()) {
    g_ctrace(scb, message.id, std::string(module) + ": " + text,
             message.severity >= Severity::Error ? TraceLevel::Error : TraceLevel::Note);
  }
}

}  // namespace orn
