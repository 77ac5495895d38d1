// The document input table of an index: reading and changing its rules.
#include <iostream>

#include "code/headers/admin/document_input_table.h"
#include "platform/services/buffer.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

constexpr int kTraceClass = 14;
constexpr auto kTableItemType = static_cast<ItemType>(0x41);  // what clients expect of this item

std::string_view traceLabel(const KOVDitEntry& entry) {
  if (entry.get_type() == InputRuleType::Default) return "defEntry:";
  return entry.get_type() == InputRuleType::Exclude ? "excludeEntry:" : "documentModelEntry:";
}

void traceEntry(const KOVFunctionTrace& trace, const KOVDitEntry& entry) {
  const InputRule& rule = entry.rule();
  // Extension and model name can share the quotes, since the constructors of the entries fill at
  // most one of them.
  trace.note(traceLabel(entry), " '", rule.extension, rule.modelName, "' format ", rule.format,
             " CCSID ", rule.ccsid, " language ", rule.language);
}

void print(const InputRule& rule) {
  if (rule.type == InputRuleType::Default) {
    std::cout << " default doc format    " << rule.format << '\n';
    std::cout << " default doc CCSID     " << rule.ccsid << '\n';
    std::cout << " default doc language  " << rule.language << '\n';
    std::cout << " default doc extension " << rule.extension << '\n';
  } else if (rule.type == InputRuleType::Exclude) {
    std::cout << "excluded doc extension " << rule.extension << '\n';
  } else if (rule.type == InputRuleType::DocumentModel) {
    std::cout << "Document Model CCSID " << rule.ccsid << '\n';
    std::cout << "Document Model Name  " << rule.modelName << '\n';
  }
  // Flushed after each rule, so those already printed are out if something fails later.
  std::cout.flush();
}

}  // namespace

KOVDocumentInputTable::KOVDocumentInputTable(const KOVLocation& dataPath)
    : stream_(dataPath + kInputTableFileName) {}

// On success the stream stays open and the caller has to close it, most simply through openFor().
// Others cannot open the file for writing meanwhile.
void KOVDocumentInputTable::open(os::OpenMode mode) {
  if (!stream_.open(mode, os::ShareMode::DenyWrite)) raise(Error::FileOpen, path());
  // Covers the header checks below: if they raise an error, the stream does not stay open.
  const ScopeFailure closing([this] { stream_.close(); });
  Bytes header(kInputTableHeaderSize);
  // Cut to what was really read, so that a file shorter than a header is judged by its true
  // length.
  header.resize(stream_.readSome(header));
  inputTableBody(header, path());
}

void KOVDocumentInputTable::close() {
  if (!stream_.close()) raise(Error::FileClose, path());
}

auto KOVDocumentInputTable::openFor(os::OpenMode mode) {
  open(mode);
  // The table closes when the returned guard dies, so callers must hold it in a variable for as
  // long as they need the table.
  return ScopeExit([this] { close(); });
}

void KOVDocumentInputTable::setSize(std::uint16_t bodyLength) {
  stream_.seek(kInputTableLengthOffset);
  stream_.put(bodyLength);
  // The flush comes before the test, since a buffered write may fail only then. The table must be
  // open on entry; after a failure it is closed.
  if (stream_.flush() && !stream_.fail()) return;
  stream_.close();
  raise(Error::FileWrite, path());
}

// By name, since a change may have put a new file in the place of the one we opened.
Bytes KOVDocumentInputTable::readBody() {
  std::string file;
  if (os::readWholeFile(path(), file) != 0) raise(Error::FileRead, path());
  const ByteView body = inputTableBody(asBytes(file), path());
  // The body is a view into the local string, so it has to be copied before that string goes.
  return {body.begin(), body.end()};
}

void KOVDocumentInputTable::replaceBody(ByteView body) {
  // The size is tested first, so a body that is too long never reaches the file and the old table
  // stays.
  if (body.size() > kMaxInputTableBody || os::replaceFile(path(), inputTableFile(body)) != 0) {
    raise(Error::FileWrite, path());
  }
}

// The first match in table order wins. The offset in the result counts from the start of the body,
// not of the file.
std::optional<StoredInputRule> KOVDocumentInputTable::find(const KOVDitEntry& entry,
                                                           ByteView body) const {
  for (const StoredInputRule& stored : parseInputTable(body, path())) {
    if (entry.matches(stored)) return stored;
  }
  return std::nullopt;
}

bool KOVDocumentInputTable::locate(const KOVDitEntry& entry) {
  const std::optional<StoredInputRule> stored = find(entry, readBody());
  // A rule at offset 0 of the body lies kInputTableHeaderSize bytes into the file, hence the sum.
  // Without a match the position does not move and the result is false.
  if (stored && !stream_.seek(kInputTableHeaderSize + stored->offset)) {
    stream_.close();
    raise(Error::FileSeek, path());
  }
  return stored.has_value();
}

void KOVDocumentInputTable::create() {
  if (stream_.exists()) {
    // An existing table keeps its rules; opening it only checks that its header is acceptable. A
    // missing one is made with an empty body.
    open(os::OpenMode::Read);
    close();
  } else if (os::replaceFile(path(), inputTableFile({})) != 0) {
    raise(Error::FileOpen, path());
  }
}

void KOVDocumentInputTable::set(KOVBuffer& request) {
  // The item may still be on its way from the client, and the open table keeps readers out.
  const KOVDsCharItem body(request);
  const auto table = openFor(os::OpenMode::ReadWrite);
  replaceBody(asBytes(body.view()));
}

void KOVDocumentInputTable::write(KOVBuffer& reply) {
  Bytes body;
  {
    // The inner scope closes the table before the reply is filled, so a slow client does not keep
    // others from it.
    const auto table = openFor(os::OpenMode::Read);
    body = readBody();
  }
  if (body.size() > kMaxInputTableBody) raise(Error::FileRead, path());
  reply.put(KOVDsCharItem(Item::DocumentInputTable, kTableItemType, asText(body)));
}

void KOVDocumentInputTable::display() {
  const auto table = openFor(os::OpenMode::Read);
  for (const InputRule& rule : parseInputTable(readBody(), path())) print(rule);
}

bool KOVDocumentInputTable::fetch(KOVDitEntry& entry) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "getIndexingRules");
  const auto table = openFor(os::OpenMode::Read);
  const std::optional<StoredInputRule> stored = find(entry, readBody());
  if (!stored) {
    // Only the default and the document model overloads of getIndexingRules() lead here, so two
    // texts are enough.
    const bool isDefault = entry.get_type() == InputRuleType::Default;
    trace.note(isDefault ? "no defEntry" : "no documentModelEntry");
    return false;
  }
  // Reached only on a match; after a miss the entry still holds what the caller put in. Just the
  // rule is taken over, not its offset and length.
  entry.rule_ = *stored;
  traceEntry(trace, entry);
  return true;
}

void KOVDocumentInputTable::store(const KOVDitEntry& entry) {
  const KOVFunctionTrace trace(TraceComponent::Indexing, kTraceClass, "setIndexingRules");
  traceEntry(trace, entry);
  // An empty model name means no model. It is not stored, and a model rule already in the table
  // stays.
  if (entry.get_type() == InputRuleType::DocumentModel && entry.rule().modelName.empty()) return;

  // Held from the reading to the replacement, so that no other writer can change the table in
  // between and lose its change.
  const auto table = openFor(os::OpenMode::ReadWrite);
  const Bytes before = readBody();
  Bytes body = before;
  // A new rule goes to the end.
  auto place = body.end();
  if (const std::optional<StoredInputRule> stored = find(entry, body)) {
    place = body.begin() + stored->offset;
    // A changed rule keeps its place in the order. In a body of 30 bytes, a rule of 8 bytes at
    // offset 10 that becomes 12 bytes long is put back at 10, and the body grows to 34.
    place = body.erase(place, place + stored->length);
  }
  const Bytes bytes = inputRuleBytes(entry.rule());
  body.insert(place, bytes.begin(), bytes.end());
  // Storing what is already there does not rewrite the file.
  if (body != before) replaceBody(body);
}

bool KOVDocumentInputTable::getIndexingRules(KOVDefaultDitEntry& entry) { return fetch(entry); }

bool KOVDocumentInputTable::getIndexingRules(KOVDocumentModelDitEntry& entry) {
  return fetch(entry);
}

void KOVDocumentInputTable::setIndexingRules(const KOVDefaultDitEntry& entry) { store(entry); }

void KOVDocumentInputTable::setIndexingRules(const KOVExcludeDitEntry& entry) { store(entry); }

void KOVDocumentInputTable::setIndexingRules(const KOVDocumentModelDitEntry& entry) {
  store(entry);
}

}  // namespace orn
