// Accessing an index and leaving it.
#include <algorithm>
#include <charconv>

#include "code/eheaders/access_bitmaps.h"
#include "code/eheaders/access_record.h"
#include "code/eheaders/argument_scanner.h"
#include "code/eheaders/core_requests.h"
#include "code/eheaders/messages.h"
#include "code/eheaders/session_control_block.h"
#include "engine/session/full_access.h"
#include "engine/session/request_handlers.h"

namespace orn {
namespace {

// Four request codes are looked up in a table, and each handler runs between an entry and an exit
// trace. "ACCS" parses the parameter text and fills the access record of the control block; it
// then either marks the record for administration or has the data sets opened and the bitmaps
// built. "LEAV" closes the data sets, compares the index name, and drops queries, bitmaps and
// record. The record is the shared state: the bitmaps are found through its session number, so it
// has to go last.
PaddedIndexName padded(std::string_view text) {
  PaddedIndexName name;
  name.fill(' ');
  // copy() writes at most name.size() characters: a longer text is cut, and a shorter one keeps
  // the blanks behind it.
  text.copy(name.data(), name.size());
  return name;
}

// The arguments are read in a fixed order, which is not that of the members: type, index name,
// primary, update, id length, data sets. An argument with empty text copies no character, and a
// text that is no number leaves fixedIdLength alone, so the members then keep their initial
// values.
struct AccessParameters {
  explicit AccessParameters(std::string_view text) {
    ArgumentScanner arguments(text);
    const auto nextCharacter = [&](char& character) { arguments.next().text.copy(&character, 1); };
    nextCharacter(mode.type);
    indexName = padded(arguments.next().text);
    nextCharacter(primary);
    nextCharacter(update);
    const std::string_view number = arguments.next().text;
    std::from_chars(number.begin(), number.end(), fixedIdLength);
    nextCharacter(mode.dataSets);
  }

  KOVAccessMode mode;
  PaddedIndexName indexName;
  char primary = kNoGenerationChar;
  char update = kNoGenerationChar;
  std::int16_t fixedIdLength = kVariableIdLength;
};

bool closeDataSets(SystemCtlBlk& scb) {
  std::uint8_t rc = kRcDone;
  return dsaclose(scb, rc) == kRcDone;
}

// Needs an access record, whose session number is part of the key.
void releaseBitmaps(SystemCtlBlk& scb) {
  for (const std::string_view item : {kExistingDocumentsItem, kDeletedDocumentsItem}) {
    sdmrel(scb, SessionKey::block(scb.accessRecord->sessionNumber, item));
  }
}

// An item with nothing to release, also one whose pool is closed, is no reason to stop.
void releaseQueries(SystemCtlBlk& scb) {
  // The counter is wider than the 16-bit query number, so the loop also ends when currentQuery is
  // 65535.
  for (std::uint32_t query = 1; query <= scb.session->currentQuery; ++query) {
    for (const std::string_view item :
         {"QURESULT", "QURYTEXT", "QURYOCCL", "QURYDOCL", "QUARGUML", "QURWORDL"}) {
      sdmrel(scb, SessionKey::block(query, item));
    }
  }
  scb.session->currentQuery = 0;
  // Query numbers start over, so a kept header would otherwise pass for that of a new query with
  // the same number.
  scb.session->queryState.resultHeader.clear();
}

KOVDBAR& buildAccessRecord(SystemCtlBlk& scb, const AccessParameters& parameters) {
  if (scb.accessRecord) {
    // A second "ACCS" without a "LEAV" reuses the record. The old bitmaps must be released before
    // the session number is overwritten below, or their key would be lost.
    closeDataSets(scb);
    releaseBitmaps(scb);
  } else {
    scb.accessRecord = std::make_unique<KOVDBAR>();
  }
  KOVDBAR& record = *scb.accessRecord;
  record.requestTag = {'A', 'C'};
  record.indexName = parameters.indexName;
  record.sessionNumber = 0;
  record.hasCox = true;
  record.hasCanAndFix = true;
  record.primaryGeneration = parameters.primary;
  record.updateGeneration = parameters.update;
  record.state = AccessState::Query;
  record.fixedIdLength = parameters.fixedIdLength;
  return record;
}

void access(SystemCtlBlk& scb) {
  const AccessParameters parameters(scb.parameters->text());
  KOVDBAR& record = buildAccessRecord(scb, parameters);
  // These two modes leave with a filled record only: no data sets are opened here and no bitmaps
  // built.
  if (parameters.mode.type == KOVAccessMode::kIndexing ||
      parameters.mode.type == KOVAccessMode::kReorganisation) {
    record.state = AccessState::Administration;
  } else if (!accessFully(scb, parameters.mode.dataSets)) {
    scb.requestArea->setReturnCode(Severity::Error);
    // accessFully may have stopped halfway and leaves the cleaning up to its caller. The record
    // goes last because releaseBitmaps reads it.
    closeDataSets(scb);
    releaseBitmaps(scb);
    scb.accessRecord.reset();
  }
}

// A name that holds a blank or a delimiter is no single argument, so the whole text counts too.
bool namesIndex(std::string_view parameters, const PaddedIndexName& name) {
  return padded(parameters) == name || padded(kovsrnxt(parameters, 1).text) == name;
}

void leave(SystemCtlBlk& scb) {
  // Leaving when nothing is accessed is no error: no message is issued.
  if (!scb.accessRecord) return;
  if (!closeDataSets(scb)) kovputMsg(scb, kAccessModule, "AC286", Severity::Warning);
  if (!namesIndex(scb.parameters->text(), scb.accessRecord->indexName)) {
    return kovputMsg(scb, kAccessModule, "AC282", Severity::Error);
  }
  releaseQueries(scb);
  releaseBitmaps(scb);
  scb.accessRecord.reset();
}

// Gives its codes a handler, so that kovac00 can call through the table without testing for null.
void onlyTraced(SystemCtlBlk&) {}

struct Request {
  std::string_view code;
  std::string_view entryId;
  std::string_view exitId;
  void (*handler)(SystemCtlBlk&);
};
constexpr Request kRequests[] = {
    {"SIGN", "X031A", "X031F", onlyTraced},
    {"ACCS", "X032A", "X032F", access},
    {"LEAV", "X033A", "X033F", leave},
    {"SOFF", "X034A", "X034F", onlyTraced},
};

}  // namespace

void kovac00(SystemCtlBlk& scb) {
  const Request* request = std::ranges::find(kRequests, scb.requestArea->code(), &Request::code);
  // The lines below rely on g_abend_func not returning, since `request` would point past the
  // table.
  if (request == std::end(kRequests)) g_abend_func(scb, "AC250");
  g_ctrace(scb, request->entryId, {}, TraceLevel::Entry);
  request->handler(scb);
  g_ctrace(scb, request->exitId, {}, TraceLevel::Exit);
}

}  // namespace orn
