// The bytes of a document input table, the file of an index's indexing rules.
//
//   "ORNDOCIN"    8 bytes
//   body length   2 bytes, little-endian
//   body          entries, back to back, up to the end of the file
//
// The numbers of an entry are big-endian:
//
//   length        2 bytes; counts the whole entry
//   type          1 byte
//   for type 1    format, CCSID and language, 2 bytes each, then the extension
//   for type 2    the extension
//   for type 3    CCSID, 2 bytes, then the model's name padded with zeros to 32 bytes
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/bytes.h"

namespace orn {

inline constexpr char kInputTableFileName[] = "orndocin.dat";
inline constexpr std::size_t kInputTableLengthOffset = 8;
inline constexpr std::size_t kInputTableHeaderSize = 10;
inline constexpr std::size_t kMaxInputTableBody = 65530;  // what one item can carry
inline constexpr std::size_t kMaxModelName = 32;

// The extension of the default rule that holds for documents without a rule of their own.
inline constexpr std::string_view kNoExtension = "\xFF\xFF\xFF";

inline constexpr std::uint16_t kPlainTextFormat = 14;
inline constexpr std::uint16_t kSectionedTextFormat = 16;

// Entries of any other type are passed over.
enum class InputRuleType : std::uint8_t { Default = 1, Exclude = 2, DocumentModel = 3 };

// One entry. The fields that its type does not have are empty.
struct InputRule {
  InputRuleType type{};
  std::uint16_t format = 0;
  std::uint16_t ccsid = 0;
  std::uint16_t language = 0;
  std::string extension;
  std::string modelName;
};

// What holds for a table without a default rule.
InputRule assumedDefaultRule();

struct StoredInputRule : InputRule {
  std::size_t offset = 0;  // in the body
  std::size_t length = 0;
};

// These two raise 1002 with `path`: for a wrong header, and for an entry whose length is too small
// for its type or runs past the body.
ByteView inputTableBody(ByteView file, std::string_view path);
std::vector<StoredInputRule> parseInputTable(ByteView body, std::string_view path);
// The entry at the front of the bytes; nothing when it is damaged in that way.
std::optional<StoredInputRule> parseInputRule(ByteView bytes);

std::size_t storedLength(const InputRule& rule);
Bytes inputRuleBytes(const InputRule& rule);
Bytes inputTableFile(ByteView body);

}  // namespace orn
