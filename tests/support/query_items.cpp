// The names of the query items. Their code points are spelt out, so as to check the library's.
#include "tests/support/query_items.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/basics.h"

namespace orn::test {
namespace {

constexpr std::uint8_t kData = 0xC1;
constexpr std::uint8_t kGroupStart = 0xE2;
constexpr std::uint8_t kGroupEnd = 0xC5;
constexpr std::uint16_t kCommandData = 0x07D7;

struct ItemName {
  std::uint16_t codePoint;
  // Otherwise the number of bytes in which bodyOf writes the value, 1 or 2.
  int numberWidth = 0;  // 0 for a text
};

// An unknown name throws std::out_of_range, so a misspelt item ends the test instead of sending
// something else.
const ItemName& itemNamed(const std::string& name) {
  static const std::map<std::string, ItemName> names = {
      {"indexes", {0x0384}},    {"index", {0x0032}},    {"name", {0x003C}},
      {"docs", {0x0069}},       {"doc", {0x006A}},      {"group", {0x006B}},
      {"lowest", {0x0065, 2}},  {"most", {0x0066, 2}},  {"ranked", {0x0067}},
      {"thesname", {0x00E3}},   {"depth", {0x00E4, 2}}, {"ccsid", {0x0073, 2}},
      {"lang", {0x0074, 2}},    {"and", {0x0082}},      {"or", {0x008C}},
      {"not", {0x0097}},        {"sub", {0x0078}},      {"document", {0x00AA}},
      {"paragraph", {0x00B4}},  {"sentence", {0x00BE}}, {"arg", {0x00C8}},
      {"model", {0x022D}},      {"sections", {0x00C3}}, {"section", {0x00C4}},
      {"text", {0x00D3}},       {"free", {0x017C}},     {"words", {0x00D4}},
      {"one", {0x0168}},        {"any", {0x015E}},      {"inflect", {0x00EB}},
      {"basic", {0x00DD}},      {"soundex", {0x00E2}},  {"thes", {0x00E0}},
      {"feature", {0x00E1, 1}}, {"kind", {0x00DE, 1}},  {"level", {0x01C2, 1}},
      {"subt", {0x00DF}},       {"tflag", {0x00E5}},    {"separator", {0x00E6}},
      {"restricted", {0x00E8}}, {"csens", {0x00E9}},    {"estem", {0x00EA}},
  };
  return names.at(name);
}

// The length counts its own two bytes, the code point's two and the type byte as well as the body.
// "most=10" thus becomes 00 07, 00 66, C1, 00 0A.
void appendItem(Bytes& items, std::uint16_t codePoint, std::uint8_t type, ByteView body = {}) {
  appendBE<std::uint16_t>(items, 5 + body.size());
  appendBE<std::uint16_t>(items, codePoint);
  items.push_back(type);
  appendBytes(items, body);
}

// Turns the part after '=' into bytes. "the_dog" becomes "the dog" for a text, while a number that
// std::stoi cannot read throws.
Bytes bodyOf(const ItemName& item, std::string value) {
  Bytes body;
  if (item.numberWidth == 0) {
    std::replace(value.begin(), value.end(), '_', ' ');
    appendBytes(body, asBytes(value));
  } else if (item.numberWidth == 1) {
    body.push_back(std::stoi(value));
  } else {
    appendBE<std::uint16_t>(body, std::stoi(value));
  }
  return body;
}

}  // namespace

// Works through the words from left to right and keeps the code points of the open groups on a
// stack. A group still open at the end gets no end item.
Bytes queryItems(std::string_view words) {
  Bytes items;
  std::vector<std::uint16_t> openGroups;
  std::istringstream in{std::string(words)};
  for (std::string word; in >> word;) {
    // The test for '=' comes first, so a value may itself end in '{' or be "}". The first '='
    // splits the word, and "text=a=b" has the body "a=b".
    if (const std::size_t equals = word.find('='); equals != std::string::npos) {
      const ItemName& item = itemNamed(word.substr(0, equals));
      appendItem(items, item.codePoint, kData, bodyOf(item, word.substr(equals + 1)));
    } else if (word.front() == '#') {
      // The bytes go in as they stand, without a length or type being added, so a test can also
      // write items that the table does not know.
      appendBytes(items, hex(word.substr(1)));
    } else if (word.back() == '{') {
      openGroups.push_back(itemNamed(word.substr(0, word.size() - 1)).codePoint);
      appendItem(items, openGroups.back(), kGroupStart);
    } else if (word == "}") {
      // The end item repeats the code point of the innermost open group. With no group open, the
      // index wraps round and at() throws before pop_back can touch an empty vector.
      appendItem(items, openGroups.at(openGroups.size() - 1), kGroupEnd);
      openGroups.pop_back();
    } else {
      appendItem(items, itemNamed(word).codePoint, kData);
    }
  }
  return items;
}

// Wraps the query items in a command group, after a header with the index name. The name bypasses
// bodyOf, so an underscore in it stays an underscore.
Bytes searchCommandData(std::string_view index, std::string_view words) {
  Bytes data;
  appendItem(data, kCommandData, kGroupStart);
  appendItem(data, 0, kData);
  appendItem(data, itemNamed("name").codePoint, kData, asBytes(index));
  // For "$$MSTR$$" the empty item after the name is left out.
  if (!index.starts_with("$$MSTR$$")) appendItem(data, 0, kData);
  appendBytes(data, queryItems(words));
  appendItem(data, kCommandData, kGroupEnd);
  return data;
}

}  // namespace orn::test
