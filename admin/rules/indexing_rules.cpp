// The three kinds of indexing rule, on a medium and in requests and replies.
#include "code/headers/admin/indexing_rules.h"

#include "platform/services/buffer.h"
#include "platform/services/code_page.h"
#include "platform/services/errors.h"

namespace orn {
namespace {

constexpr std::uint16_t kEmptyModelCcsid = 819;

// Only peeks, so the cursor stays where it is whatever the answer. The end is tested first because
// there is no header to look at behind it.
bool nextIsNumber(KOVBuffer& request, Item item) {
  if (request.atEnd()) return false;
  const KOVDsItemHdr next = request.peek();
  return next.codePoint == item && next.bodyLength() == sizeof(std::uint16_t);
}

std::uint16_t requireNumber(KOVBuffer& request, Item item) {
  // Tested before the item is taken, so a wrong item is still unread when the error is raised.
  if (!nextIsNumber(request, item)) raise(Error::BadRequest);
  return KOVDsUShortItem(request).value;
}

auto rewindOnFailure(KOVBuffer& request) {
  // The cursor is noted when the guard is made, and restored only if an exception leaves the
  // caller's scope. The caller must keep the guard in a named variable, and the buffer must
  // outlive it.
  return ScopeFailure([&request, start = request.cursor()] { request.set_cursor(start); });
}

// As in the file, a zero byte ends the name.
std::string modelName(std::string_view bytes) {
  // Without a zero byte find() gives npos, and substr() then takes the whole name. The bytes "ab",
  // zero, "cd" give "ab".
  return std::string(bytes.substr(0, bytes.find('\0')));
}

}  // namespace

// Format, CCSID, language and model name do not count. An entry with new values therefore still
// finds the stored rule that it is to replace.
bool KOVDitEntry::matches(const InputRule& stored) const {
  return stored.type == rule_.type && stored.extension == rule_.extension;
}

void KOVDitEntry::write(KOVMediaInterface& media) const { media.putBytes(inputRuleBytes(rule_)); }

void KOVDitEntry::read(KOVMediaInterface& media) {
  constexpr std::size_t kLengthSize = sizeof(std::uint16_t);
  Bytes bytes(kLengthSize);
  media.getBytes(bytes);
  // The length counts its own two bytes: 12 means that ten more follow. A length of 0 or 1 is
  // raised to 2, so that subspan() stays in range and the second read asks for nothing.
  bytes.resize(std::max<std::size_t>(loadBE<std::uint16_t>(bytes, 0), kLengthSize));
  media.getBytes(ByteSpan(bytes).subspan(kLengthSize));

  const std::optional<StoredInputRule> stored = parseInputRule(bytes);
  if (!stored || stored->type != rule_.type) media.setFail();
  // The rule changes only if both reads and the parsing succeeded and the type is the expected
  // one. Otherwise the entry keeps its old rule and the medium carries the failure.
  if (!media.fail()) rule_ = *stored;
}

KOVDefaultDitEntry::KOVDefaultDitEntry() : KOVDitEntry(assumedDefaultRule()) {}

KOVDefaultDitEntry::KOVDefaultDitEntry(std::string_view extension, std::uint16_t format,
                                       std::uint16_t ccsid, std::uint16_t language)
    : KOVDitEntry({InputRuleType::Default, format, ccsid, language, std::string(extension)}) {}

// The order of the three items is fixed, as read() asks for them in the same one.
void KOVDefaultDitEntry::write(KOVBuffer& reply) const {
  reply.putUShort(Item::DocumentFormat, rule_.format);
  reply.putUShort(Item::Ccsid, rule_.ccsid);
  reply.putUShort(Item::Language, rule_.language);
}

void KOVDefaultDitEntry::read(KOVBuffer& request) {
  const auto rewind = rewindOnFailure(request);
  rule_.format = requireNumber(request, Item::DocumentFormat);
  rule_.ccsid = requireNumber(request, Item::Ccsid);
  rule_.language = requireNumber(request, Item::Language);
  // A request carries no extension for the default rule, so one left from before must not survive.
  rule_.extension = kNoExtension;
}

KOVExcludeDitEntry::KOVExcludeDitEntry(std::string_view extension)
    : KOVDitEntry({.type = InputRuleType::Exclude, .extension = std::string(extension)}) {}

KOVDocumentModelDitEntry::KOVDocumentModelDitEntry()
    : KOVDocumentModelDitEntry({}, kEmptyModelCcsid) {}

KOVDocumentModelDitEntry::KOVDocumentModelDitEntry(std::string_view name, std::uint16_t ccsid)
    : KOVDitEntry(
          {.type = InputRuleType::DocumentModel, .ccsid = ccsid, .modelName = modelName(name)}) {
  // Measures the name as it was passed, including what modelName() cut off behind a zero byte.
  if (name.size() > kMaxModelName) raise(Error::ValueTooLong);
}

std::string KOVDocumentModelDitEntry::systemName() const {
  return toUtf8(rule_.modelName, rule_.ccsid);
}

void KOVDocumentModelDitEntry::write(KOVBuffer& reply) const {
  // No model is expressed by sending nothing. read() understands a missing CCSID in the same way.
  if (rule_.modelName.empty()) return;
  reply.putUShort(Item::Ccsid, rule_.ccsid);
  reply.putChars(Item::DocumentModel, rule_.modelName);
}

void KOVDocumentModelDitEntry::read(KOVBuffer& request) {
  rule_.ccsid = 0;
  rule_.modelName.clear();
  // Not an error: without a CCSID the request names no model, and the entry stays empty with CCSID
  // 0.
  if (!nextIsNumber(request, Item::Ccsid)) return;

  const auto rewind = rewindOnFailure(request);
  rule_.ccsid = KOVDsUShortItem(request).value;
  const KOVDsItemHdr name = request.peek();
  // Once a CCSID has come, a name must follow. The check precedes the reading of the name, and on
  // failure the cursor returns to the CCSID.
  if (name.codePoint != Item::DocumentModel || name.bodyLength() > kMaxModelName) {
    raise(Error::BadRequest);
  }
  rule_.modelName = modelName(KOVDsCharItem(request).view());
}

}  // namespace orn
