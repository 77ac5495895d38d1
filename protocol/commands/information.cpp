// The commands that report on the server and its indexes, and change nothing.
#include "code/headers/admin/document_input_table.h"
#include "code/headers/admin/environment.h"
#include "code/headers/admin/index_list.h"
#include "platform/documents/document_model.h"
#include "platform/services/trace.h"
#include "protocol/commands/index_command.h"

namespace orn {
namespace {

// Answers questions about the server and its indexes by writing items to the reply. Some commands
// open the index itself, while others take an IndexSnapshot and work from its administration data
// alone. The helpers turn internal states, types and times into what the protocol sends, and leave
// out items that have nothing to say. The index commands get their request from
// IndexCommand::Execute(), with the name already read.
constexpr int kAdminInfoTraceClass = 10;
constexpr int kIndexNamesTraceClass = 14;
constexpr int kQueryServerTraceClass = 24;

constexpr Ccsid kModelFileCcsid = 850;
constexpr std::size_t kLongestModelLine = 511;

// The reply to the question for an index's administration data.
class KOVIndexAdminInfo {
 public:
  explicit KOVIndexAdminInfo(const KOVIndexInterface& index) : index_(index) {}

  void write(KOVBuffer& out) const {
    const KOVFunctionTrace trace(TraceComponent::Commands, kAdminInfoTraceClass, "write");
    // In this reply alone, the two n-gram types are both 5, and type 7 is 6.
    const KOVIndexType type = index_.getIndexType();
    KOVLibraryInfo library;
    index_.getLibraryInfo(library);

    out.putChars(Item::IndexName, index_.get_indexID().view());
    // Types above kNgramIndex move down by one, so 6 becomes 5 and 7 becomes 6; kNgramIndex and
    // the types below it are sent unchanged.
    out.putByte(Item::IndexType, type > kNgramIndex ? type - 1 : type);
    if (index_.testIndexFlag(kDocumentModelBit)) out.putByte(Item::UsesDocumentModel, 1);
    out.putChars(Item::ServerLibraryService, library.get_serverLS().view());
    out.putChars(Item::ClientLibraryService, library.get_clientLS().view());
    out.putChars(Item::LibraryId, library.get_id().view());
  }

 private:
  // Only borrowed, so the index must outlive this object.
  const KOVIndexInterface& index_;
};

ReportedState reported(IndexState state) {
  if (state == IndexState::Suspended) return ReportedState::Suspended;
  // Any state other than Suspended and QueriesOnly is reported as Active.
  return state == IndexState::QueriesOnly ? ReportedState::QueriesOnly : ReportedState::Active;
}

void putTimeIfSet(KOVBuffer& out, Item item, const KOVTime& time) {
  // A time that was never set is left out of the reply, not sent as an empty item.
  if (!time.isReseted()) out.putChars(item, time.get_timeString());
}

void putType(KOVBuffer& out, KOVIndexType type, Ccsid ngramCcsid) {
  for (const TypeSpelling& spelling : kTypeSpellings) {
    // This is the reverse of the lookup made when an index is created: one internal type gives
    // back the type and subtype that a client would send. The loop does not stop at a match, so a
    // type must stand in the table only once, or the reply would name it twice. A type that is not
    // in the table writes nothing.
    if (spelling.indexType != type) continue;
    out.putByte(Item::IndexType, spelling.type);
    if (isNgramIndex(type)) out.putUShort(Item::IndexCcsid, ngramCcsid);
    if (spelling.subtype != TypeSpelling::kNoSubtype) {
      out.putByte(Item::IndexSubtype, spelling.subtype);
    }
  }
}

// A last line that no line feed ends is not sent; a long one goes in several items.
void putModelLines(KOVBuffer& out, const OsClFilename& file) {
  KOVFstream stream(file.text());
  // A file that cannot be opened counts as one without lines, and the command goes on.
  if (!stream.open(os::OpenMode::Read)) return;
  for (std::string line; stream.getline(line) && !stream.eof();) {
    // Taken through c_str(), the line ends at its first null byte, if it holds one.
    std::string_view rest = line.c_str();
    // The body runs at least once, so an empty line still sends an empty item. A line of 1,100
    // bytes goes as items of 511, 511 and 78 bytes, and one of exactly 511 as a single item.
    do {
      out.putChars(Item::ModelFileLine, rest.substr(0, kLongestModelLine));
      rest.remove_prefix(std::min(rest.size(), kLongestModelLine));
    } while (!rest.empty());
  }
}

}  // namespace

std::uint16_t KOVCmdQueryServer::Execute(KOVBuffer&, KOVBuffer& out) {
  const KOVFunctionTrace trace(TraceComponent::Commands, kQueryServerTraceClass, "Execute");
  std::int16_t version = 0;
  std::int16_t release = 0;
  environment().get_masterVersion(version, release);
  out.putUShort(Item::Version, version);
  out.putUShort(Item::Release, release);
  return 0;
}

std::uint16_t KOVCmdGetIndexNames::Execute(KOVBuffer&, KOVBuffer& out) {
  const KOVFunctionTrace trace(TraceComponent::Commands, kIndexNamesTraceClass, "Execute");
  KOVIndexList list;
  environment().listIndexes(list);
  list.write(out);
  return 0;
}

void KOVCmdQueryAdminTable::run(const Request& request) {
  const auto index = openIndex(request);
  // The object is not used by name: it works through its lifetime, which spans the writing of the
  // reply. The index is opened before it, so an index that cannot be opened fails before the
  // region begins.
  const NoFlushRegion reply(request.out);
  KOVIndexAdminInfo(*index).write(request.out);
}

void KOVCmdGetIndexState::run(const Request& request) {
  // The index itself is not opened here; the state and the counts come from its administration
  // data.
  IndexSnapshot index(environment(), request.index);
  const ReportedState state = reported(index.status());
  std::uint32_t primary = 0;
  std::uint32_t secondary = 0;
  index.get_documentCounts(primary, secondary);

  KOVBuffer& out = request.out;
  const NoFlushRegion reply(out);
  out.putUShort(Item::IndexState, static_cast<std::uint16_t>(state));
  out.putULong(Item::QueueSize, index.get_qsize());
  out.putULong(Item::PrimaryCount, primary);
  out.putULong(Item::SecondaryCount, secondary);
  out.putULong(Item::MessageCount, index.get_docErrorCount());
}

void KOVCmdGetIndexFunctionStatus::run(const Request& request) {
  // The code follows the name in the request and is checked first, so a bad one is refused before
  // the index is looked at.
  const KOVEnumFctCode code = readFunctionCode(request.in);
  IndexSnapshot index(environment(), request.index);
  // The pointer is used without a test; this relies on readFunctionCode() having let through only
  // codes from KOVFCT_SEARCH to KOVFCT_CLEANUP.
  const KOVFunctionStatus& function = *index.get_functionStatus(code);

  KOVBuffer& out = request.out;
  const NoFlushRegion reply(out);
  // The item has no value of its own: which of the two is sent is the answer.
  out.putFlag(function.isEnabled() ? Item::Enabled : Item::Disabled);
  // A client learns that there is no error from the absence of both items.
  if (function.isInError()) {
    out.putFlag(Item::InError);
    out.putULong(Item::Reason, static_cast<std::uint32_t>(function.get_error().code()));
  }
  putTimeIfSet(out, Item::LastStart, function.get_lastStartTime());
  putTimeIfSet(out, Item::LastStop, function.get_lastStopTime());
  putTimeIfSet(out, Item::RunningSince, function.get_startTime());
}

void KOVCmdGetIndexInfo::run(const Request& request) {
  const IndexSnapshot snapshot(environment(), request.index);
  const KOVIndexInfo& index = snapshot.get_indexInfo();
  const KOVLibraryInfo& library = snapshot.get_libraryInfo();
  KOVDefaultDitEntry rule;
  // The table is read only for the CCSID that putType() sends with n-gram types. For other types
  // the rule stays as it was constructed, and putType() does not send its CCSID.
  if (isNgramIndex(index.get_indexType())) {
    KOVDocumentInputTable(index.get_dataPath()).getIndexingRules(rule);
  }

  KOVBuffer& out = request.out;
  const NoFlushRegion reply(out);
  putType(out, index.get_indexType(), rule.get_ccsid());
  if (index.usesDocumentModel()) out.putByte(Item::UsesDocumentModel, 1);
  out.putChars(Item::ClientLibraryService, library.get_clientLS().view());
  out.putChars(Item::ServerLibraryService, library.get_serverLS().view());
  out.putChars(Item::DataPath, index.get_dataPath().view());
  out.putChars(Item::WorkPath, index.get_workPath().view());
  // An empty id is left out here, whereas KOVIndexAdminInfo sends the item in any case.
  if (!library.get_id().empty()) out.putChars(Item::LibraryId, library.get_id().view());
  out.putCodedText(Item::IndexTitle, index.get_title());
  out.putCodedText(Item::IndexDescription, index.get_description());
}

void KOVCmdGetIndexModelFile::run(const Request& request) {
  const auto index = openIndex(request);
  KOVBuffer& out = request.out;
  const NoFlushRegion reply(out);
  out.startGroup(Item::ModelFile);
  out.putUShort(Item::Ccsid, kModelFileCcsid);
  // An index without a document model is no error: the client gets the group with its CCSID and no
  // lines, just as when the model's file cannot be opened.
  if (const auto* model = index->get_documentModel()) putModelLines(out, model->get_fileName());
  out.endGroup(Item::ModelFile);
}

void KOVCmdGetIndexingMessages::run(const Request& request) {
  KOVDETDocEntryList messages;
  // The index is held only for this statement, and is released before the reply is written from
  // `messages`.
  openIndex(request)->getIndexingMSGS(messages);
  messages.write(request.out);
}

}  // namespace orn
