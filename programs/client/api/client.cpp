// The commands that change something.
#include "programs/client/api/client.h"

#include <algorithm>

#include "code/headers/admin/settings.h"
#include "code/headers/admin/shared_tables.h"
#include "code/headers/runtime/lock_guard.h"

namespace orn {
namespace {

// The protocol cannot tell a run that has not marked itself yet from an empty one that is over. The
// pid table can: a background program has its row from before the server answers until its end.
std::vector<OsClProcess> backgroundProgramsOf(const KOVLocation& instance, std::string_view index) {
  KOVSettings settings(instance, true);
  settings.init();
  KOVShTablesContainer tables(settings);
  // The shared master mutex has to be opened before the guard below can take it.
  tables.masterBase.accessMasterSem();
  // The guard is declared after `tables`, so it releases the mutex before the tables go away.
  // Holding it from before the attach until the return keeps the pid table unchanged during the
  // walk.
  const KOVLockGuard master(tables.masterBase, kPropagate);
  tables.init(KOV_ACCESS_ATTACH);

  std::vector<OsClProcess> programs;
  KOVShPidEntryList::Cursor cursor(tables.pidTable);
  for (bool on = tables.pidTable.setToFirst(cursor); on; on = tables.pidTable.setToNext(cursor)) {
    const KOVShPidEntry& row = tables.pidTable.elementAt(cursor);
    // The table also has rows for other kinds of programs and for other indexes, so both tests are
    // needed.
    if (row.get_processType() == KOV_PID_BACKGROUND && row.get_indexID().view() == index) {
      programs.push_back(row.get_process());
    }
  }
  return programs;
}

// Writes an index type as one item or two, with the subtype always after the type. takeProperty
// reads them in that order, and typeSpelled is the way back.
void putType(KOVBuffer& out, KOVIndexType type) {
  const auto* spelling =
      std::find_if(std::begin(kTypeSpellings), std::end(kTypeSpellings),
                   [type](const auto& known) { return known.indexType == type; });
  // Raised before anything is put, so an unknown type leaves the buffer as it was.
  if (spelling == std::end(kTypeSpellings)) raise(Error::UnknownIndexType);
  out.putByte(Item::IndexType, spelling->type);
  if (spelling->subtype != TypeSpelling::kNoSubtype)
    out.putByte(Item::IndexSubtype, spelling->subtype);
}

}  // namespace

// The exchange closes the request's command data, so everything has to be put in before this call.
// A reply that is returned has code 0, which is why many callers ignore it.
Reply Client::call(Request& request) {
  Reply reply = connection_.exchange(request);
  reply.raiseIfFailed();
  return reply;
}

Reply Client::call(const CommandName& command, std::string_view index) {
  Request request(command, index);
  return call(request);
}

void Client::createIndex(const KOVIndexInfo& index, const KOVLibraryInfo& library) {
  Request request(command::kCreateIndex, index.get_indexID().view());
  KOVBuffer& data = request.data();
  putType(data, index.get_indexType());
  // takeProperty takes this item by its presence, without looking at its body, so an index without
  // a model leaves it out instead of sending 0.
  if (index.usesDocumentModel()) data.putByte(Item::UsesDocumentModel, 1);
  data.putUShort(Item::IndexCcsid, index.get_ccsid());
  data.putChars(Item::DataPath, index.get_dataPath().view());
  data.putChars(Item::WorkPath, index.get_workPath().view());
  data.putChars(Item::ClientLibraryService, library.get_clientLS().view());
  data.putChars(Item::ServerLibraryService, library.get_serverLS().view());
  data.putChars(Item::LibraryId, library.get_id().view());
  data.putCodedText(Item::IndexTitle, index.get_title());
  data.putCodedText(Item::IndexDescription, index.get_description());
  call(request);
}

// The order of the items carries meaning, because both character sets use the same code point.
// With 1252, 6011 and a model, the group holds the format, Ccsid 1252, Language 6011, a second
// Ccsid for UTF-8, and the model. Client::indexingRules reads them back by the same order.
void Client::setIndexingRules(std::string_view index, std::uint16_t format, Ccsid ccsid,
                              std::uint16_t language, std::string_view model) {
  Request request(command::kSetIndexingRules, index);
  KOVBuffer& data = request.data();
  data.startGroup(Item::IndexingRules);
  data.putUShort(Item::DocumentFormat, format);
  data.putUShort(Item::Ccsid, ccsid);
  data.putUShort(Item::Language, language);
  // Without a model its character set is left out too, so that no Ccsid stands there without a
  // text.
  if (!model.empty()) {
    data.putUShort(Item::Ccsid, kUtf8Ccsid);
    data.putChars(Item::DocumentModel, model);
  }
  data.endGroup(Item::IndexingRules);
  call(request);
}

// The whole list goes out as one request, in the order of its entries. An empty list still sends
// the command, with the index name alone.
void Client::schedule(std::string_view index, const KOVDIDList& requests) {
  Request request(command::kScheduleDocument, index);
  for (const KOVDIDListEntry& entry : requests) {
    // Any action other than Delete is sent as an addition.
    const bool deletes = entry.get_action() == DocumentAction::Delete;
    request.data().putChars(deletes ? Item::DeleteDocument : Item::AddDocument,
                            entry.get_DID().view());
  }
  call(request);
}

void Client::suspend(std::string_view index, SuspendMode mode) {
  Request request(command::kSuspendIndex, index);
  request.data().putByte(Item::Parameter, static_cast<std::uint8_t>(mode));
  call(request);
}

void Client::changeFunction(std::string_view index, KOVEnumFctCode function,
                            FunctionAction action) {
  Request request(command::kSetIndexFunctionStatus, index);
  // Both values go out as the same kind of item, so only their order tells them apart: the
  // function first, then the action.
  request.data().putUShort(Item::Parameter, function);
  request.data().putUShort(Item::Parameter, static_cast<std::uint16_t>(action));
  call(request);
}

void Client::setInputTable(std::string_view index, const std::vector<InputRule>& rules) {
  Bytes body;
  for (const InputRule& rule : rules) appendBytes(body, inputRuleBytes(rule));
  // The limit applies to the encoded rules together, and a body of exactly that size still passes.
  // The check comes before the request is built, so a table that is too long never reaches the
  // server.
  if (body.size() > kMaxInputTableBody) raise(Error::ValueTooLong, "the input table");
  Request request(command::kSetDocumentInputTable, index);
  request.data().putChars(Item::DocumentInputTable, asText(body));
  call(request);
}

// Returns as soon as the server has accepted the command, without waiting for the work itself. Any
// function but these three is refused here, before anything is sent.
void Client::start(std::string_view index, KOVEnumFctCode function) {
  switch (function) {
    case KOVFCT_UPDATE:
      return (void)call(command::kUpdateIndex, index);
    case KOVFCT_REORG:
      return (void)call(command::kReorgIndex, index);
    case KOVFCT_CLEANUP:
      return (void)call(command::kCleanUpIndex, index);
    default:
      raise(Error::BadRequest);
  }
}

FunctionReport Client::runToEnd(std::string_view index, KOVEnumFctCode function,
                                const std::function<void()>& meanwhile) {
  // This has to come before the pid table is read: once the server has answered, the program has
  // its row, unless it has ended already. In that case the list may be empty, and the report
  // follows at once.
  start(index, function);
  // The list is taken once and covers every background program of the index, whichever function it
  // serves. Programs that start later are not waited for.
  for (const OsClProcess& program : backgroundProgramsOf(instance_, index)) {
    os::waitUntil(os::Milliseconds(os::kNoLimit), [&] {
      // An empty std::function must not be called, as it would throw, and empty is the default
      // here.
      if (meanwhile) meanwhile();
      return !program.isAlive();
    });
  }
  // Asked only after the wait, so that it tells how the run ended. A reason that the server gives
  // for the function arrives in `error` and is not raised.
  return report(index, function);
}

}  // namespace orn
