// The commands that only ask, and the reading of their replies.
#include "programs/client/api/client.h"

namespace orn {
namespace {

// The reverse of putType: finds the index type that a pair of type and subtype stands for.
// takeProperty calls it once for the type alone and again if a subtype follows.
KOVIndexType typeSpelled(std::uint8_t type, std::uint8_t subtype) {
  for (const TypeSpelling& spelling : kTypeSpellings) {
    if (spelling.type == type && spelling.subtype == subtype) return spelling.indexType;
  }
  // A type that the table lists only with a subtype ends up here on the first call. Its number is
  // kept as it came, so that the subtype item can complete the pair.
  return type;
}

// Puts one item into the description and ignores those it has no place for, such as group marks
// and Ccsid items. Callers can therefore pass on every item of a reply without sorting them first.
void takeProperty(const ReplyItem& item, Ccsid textCcsid, IndexDescription& description) {
  auto& [index, library] = description;
  const std::string_view body = item.body;
  switch (item.codePoint) {
    case Item::IndexName:
      return index.set_indexID(KOVIndexID(body));
    case Item::IndexType:
      return index.set_indexType(typeSpelled(item.number(), TypeSpelling::kNoSubtype));
    case Item::IndexSubtype:
      // The type stored by the item before serves as the first half of the pair. A subtype that
      // came ahead of its type would be looked up with the wrong one, and then be overwritten.
      return index.set_indexType(typeSpelled(index.get_indexType(), item.number()));
    case Item::UsesDocumentModel:
      // The presence of the item is enough; its body is not read.
      return index.set_indexFlags(kDocumentModelFlag);
    case Item::DataPath:
      return index.set_dataPath(KOVLocation(body));
    case Item::WorkPath:
      return index.set_workPath(KOVLocation(body));
    case Item::IndexTitle:
      return index.set_title(KOVIdxTitle(body, textCcsid));
    case Item::IndexDescription:
      return index.set_description(KOVIdxDescription(body, textCcsid));
    case Item::ClientLibraryService:
      return library.set_clientLS(KOVLibraryService(body));
    case Item::ServerLibraryService:
      return library.set_serverLS(KOVLibraryService(body));
    case Item::LibraryId:
      return library.set_id(KOVLibID(body));
    default:
      return;
  }
}

// Walks the items once, in their order, and carries the latest Ccsid along, since a title or a
// description does not name its own character set. It takes the reply by reference because the
// items point into it.
IndexDescription descriptionIn(const Reply& reply) {
  IndexDescription description;
  Ccsid textCcsid = kSystemCcsid;
  for (const ReplyItem& item : reply.items()) {
    // This comes before takeProperty, so that a text is read with the character set that precedes
    // it. Texts ahead of any Ccsid item are taken to be in the system's.
    if (item.codePoint == Item::Ccsid) textCcsid = item.number();
    takeProperty(item, textCcsid, description);
  }
  return description;
}

}  // namespace

ServerVersion Client::version() {
  Request request(command::kQueryServer);
  const Reply reply = call(request);
  ServerVersion version;
  // An item that the reply lacks leaves its number at 0.
  for (const ReplyItem& item : reply.items()) {
    if (item.codePoint == Item::Version) version.version = item.number();
    if (item.codePoint == Item::Release) version.release = item.number();
  }
  return version;
}

std::vector<IndexDescription> Client::indexes() {
  Request request(command::kGetIndexNames);
  const Reply reply = call(request);
  std::vector<IndexDescription> indexes;
  for (const ReplyItem& item : reply.items()) {
    // Each group start opens a new description, and the items after it fill that one until the
    // next start. Two groups with one name each thus give two entries, in the order of the reply.
    if (item.is(Item::IndexGroup, ItemType::GroupStart)) indexes.emplace_back();
    // Items ahead of the first group belong to no index, and back() must not be called on an empty
    // vector.
    if (!indexes.empty()) takeProperty(item, kSystemCcsid, indexes.back());
  }
  return indexes;
}

IndexDescription Client::describe(std::string_view index) {
  IndexDescription description = descriptionIn(call(command::kGetIndexInfo, index));
  // The name comes from the caller, so it is set whether or not the reply repeats it.
  description.index.set_indexID(KOVIndexID(index));
  return description;
}

KOVLibraryInfo Client::libraryOf(std::string_view index) {
  // Only the library half is kept; whatever the reply says about the index itself is dropped.
  return descriptionIn(call(command::kQueryAdminTable, index)).library;
}

IndexingRules Client::indexingRules(std::string_view index) {
  const Reply reply = call(command::kGetIndexingRules, index);
  IndexingRules rules;
  Ccsid latest = 0;  // there is one before the language, and one before the model
  for (const ReplyItem& item : reply.items()) {
    if (item.codePoint == Item::Ccsid) latest = item.number();
    if (item.codePoint == Item::DocumentFormat) rules.format = item.number();
    // Converted on the spot, with the Ccsid that came last before it, because a later item may
    // replace `latest`.
    if (item.codePoint == Item::DocumentModel) rules.model = toUtf8(item.body, latest);
    if (item.codePoint == Item::Language) {
      // The language fixes which Ccsid belongs to the documents. For Ccsid 1252, Language 6011,
      // Ccsid 1208 and a model, 1252 is stored here, and the later 1208 serves only to convert the
      // model's name.
      rules.ccsid = latest;
      rules.language = item.number();
    }
  }
  return rules;
}

std::vector<StoredInputRule> Client::inputTable(std::string_view index) {
  const Reply reply = call(command::kGetDocumentInputTable, index);
  for (const ReplyItem& item : reply.items()) {
    // The first table in the reply is the one that counts. A reply without one gives an empty
    // list, not an error.
    if (item.codePoint == Item::DocumentInputTable) {
      return parseInputTable(asBytes(item.body), kInputTableFileName);
    }
  }
  return {};
}

std::vector<std::string> Client::modelFileLines(std::string_view index) {
  const Reply reply = call(command::kGetIndexModelFile, index);
  std::vector<std::string> lines;
  for (const ReplyItem& item : reply.items()) {
    // The line is copied into a string of its own, since the body points into a reply that ends
    // with this function.
    if (item.codePoint == Item::ModelFileLine) lines.emplace_back(item.body);
  }
  return lines;
}

std::vector<KOVDETDocEntry> Client::messages(std::string_view index) {
  const Reply reply = call(command::kGetIndexingMessages, index);
  std::vector<KOVDETDocEntry> messages;
  for (const ReplyItem& item : reply.items()) {
    if (item.is(Item::Message, ItemType::GroupStart)) messages.emplace_back();
    // Skips what precedes the first message group, where there is no entry yet to fill.
    if (messages.empty()) continue;
    if (item.codePoint == Item::DocumentId) messages.back().id = item.body;
    if (item.codePoint == Item::MessageReason) messages.back().reason = item.body;
    if (item.codePoint == Item::MessageText) messages.back().text = item.body;
  }
  return messages;
}

IndexCounts Client::counts(std::string_view index) {
  const Reply reply = call(command::kGetIndexState, index);
  IndexCounts counts;
  for (const ReplyItem& item : reply.items()) {
    // Worked out before the code point is looked at, so a text gives a meaningless number here,
    // which none of the tests below picks up. Counts that are missing stay 0.
    const auto number = static_cast<std::uint32_t>(item.number());
    if (item.codePoint == Item::IndexState) counts.state = static_cast<ReportedState>(number);
    if (item.codePoint == Item::QueueSize) counts.queued = number;
    if (item.codePoint == Item::PrimaryCount) counts.primaryDocuments = number;
    if (item.codePoint == Item::SecondaryCount) counts.secondaryDocuments = number;
    if (item.codePoint == Item::MessageCount) counts.messages = number;
  }
  return counts;
}

FunctionReport Client::report(std::string_view index, KOVEnumFctCode function) {
  Request request(command::kGetIndexFunctionStatus, index);
  // The server is asked about one function at a time, named by this parameter.
  request.data().putUShort(Item::Parameter, function);
  const Reply reply = call(request);
  FunctionReport report;
  for (const ReplyItem& item : reply.items()) {
    // Sent as a mark: its presence means enabled, whatever its body holds.
    if (item.codePoint == Item::Enabled) report.enabled = true;
    // Without this item `error` stays empty, which is how callers tell a function without an
    // error. Times that are missing likewise keep their default value.
    if (item.codePoint == Item::Reason) report.error = static_cast<Error>(item.number());
    if (item.codePoint == Item::LastStart) report.lastStart = KOVTime(item.number());
    if (item.codePoint == Item::LastStop) report.lastStop = KOVTime(item.number());
    if (item.codePoint == Item::RunningSince) report.runningSince = KOVTime(item.number());
  }
  return report;
}

}  // namespace orn
