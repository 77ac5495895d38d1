// Reading and writing the bytes of a document input table.
#include "platform/documents/input_table_format.h"

#include "platform/services/errors.h"

namespace orn {
namespace {

constexpr std::string_view kEyeCatcher = "ORNDOCIN";
constexpr std::size_t kEntryHeadSize = 3;
constexpr std::uint16_t kAssumedCcsid = 850;
constexpr std::uint16_t kAssumedLanguage = 6011;

// The length of an entry without its extension.
std::size_t fixedLength(InputRuleType type) {
  switch (type) {
    case InputRuleType::Default:
      return kEntryHeadSize + 3 * sizeof(std::uint16_t);
    case InputRuleType::DocumentModel:
      return kEntryHeadSize + sizeof(std::uint16_t) + kMaxModelName;
    default:
      return kEntryHeadSize;
  }
}

void readPayload(ByteReader payload, InputRule& rule) {
  if (rule.type == InputRuleType::Default) {
    rule.format = payload.be<std::uint16_t>();
    rule.ccsid = payload.be<std::uint16_t>();
    rule.language = payload.be<std::uint16_t>();
    rule.extension = asText(payload.rest());
  } else if (rule.type == InputRuleType::Exclude) {
    rule.extension = asText(payload.rest());
  } else if (rule.type == InputRuleType::DocumentModel) {
    rule.ccsid = payload.be<std::uint16_t>();
    const std::string_view padded = asText(payload.bytes(kMaxModelName));
    rule.modelName = padded.substr(0, padded.find('\0'));
  }
}

}  // namespace

InputRule assumedDefaultRule() {
  return {InputRuleType::Default, kPlainTextFormat, kAssumedCcsid, kAssumedLanguage,
          std::string(kNoExtension)};
}

ByteView inputTableBody(ByteView file, std::string_view path) {
  if (file.size() < kInputTableHeaderSize || !asText(file).starts_with(kEyeCatcher)) {
    raise(Error::FileRead, path);
  }
  return file.subspan(kInputTableHeaderSize);
}

std::optional<StoredInputRule> parseInputRule(ByteView bytes) {
  if (bytes.size() < kEntryHeadSize) return std::nullopt;
  ByteReader in(bytes);
  StoredInputRule rule;
  rule.length = in.be<std::uint16_t>();
  rule.type = static_cast<InputRuleType>(in.byte());
  if (rule.length < fixedLength(rule.type) || rule.length > bytes.size()) return std::nullopt;
  readPayload(ByteReader(in.bytes(rule.length - kEntryHeadSize)), rule);
  return rule;
}

std::vector<StoredInputRule> parseInputTable(ByteView body, std::string_view path) {
  std::vector<StoredInputRule> rules;
  for (std::size_t offset = 0; offset < body.size(); offset += rules.back().length) {
    std::optional<StoredInputRule> rule = parseInputRule(body.subspan(offset));
    if (!rule) raise(Error::FileRead, path);
    rule->offset = offset;
    rules.push_back(std::move(*rule));
  }
  return rules;
}

std::size_t storedLength(const InputRule& rule) {
  return fixedLength(rule.type) + rule.extension.size();
}

Bytes inputRuleBytes(const InputRule& rule) {
  Bytes bytes(storedLength(rule));
  ByteWriter out(bytes);
  out.be<std::uint16_t>(bytes.size());
  out.byte(static_cast<std::uint8_t>(rule.type));
  if (rule.type == InputRuleType::Default) {
    out.be<std::uint16_t>(rule.format);
    out.be<std::uint16_t>(rule.ccsid);
    out.be<std::uint16_t>(rule.language);
  } else if (rule.type == InputRuleType::DocumentModel) {
    out.be<std::uint16_t>(rule.ccsid);
    out.bytes(asBytes(rule.modelName));
  }
  out.bytes(asBytes(rule.extension));
  return bytes;
}

Bytes inputTableFile(ByteView body) {
  Bytes file;
  appendBytes(file, asBytes(kEyeCatcher));
  appendLE<std::uint16_t>(file, body.size());
  appendBytes(file, body);
  return file;
}

}  // namespace orn
