// The entry of the core requests, and their dispatcher.
#include <algorithm>

#include "code/eheaders/core_requests.h"
#include "code/eheaders/messages.h"
#include "code/eheaders/session_control_block.h"
#include "code/headers/admin/index_module.h"
#include "engine/session/request_handlers.h"
#include "platform/services/scope_guard.h"

namespace orn {
namespace {

using Insert = MessageInsert;

// Each core request comes in through g_drf_interface, which hangs the area and the parameters into
// the control block, and kovsre, which traces it, resets the reply and dispatches. The dispatcher
// looks the code up in a table, then checks the length of the area and whether a session exists,
// and answers a failed check with a refusal. Handlers get only the control block; their outcome
// goes back through the return code of the request area.
void refuse(SystemCtlBlk& scb, std::string_view id, std::initializer_list<Insert> inserts = {}) {
  kovputMsg(scb, "KOVSRE", id, Severity::Refused, inserts);
}

void refuseUnknownRequest(SystemCtlBlk& scb) {
  refuse(scb, "SRE04", {Insert::characters(scb.requestArea->code())});
}

// A process without the word module does not know its requests.
template <void (WordIndexModule::*kHandler)(SystemCtlBlk&) const>
void inWordModule(SystemCtlBlk& scb) {
  const WordIndexModule* module = indexModules().word;
  if (module == nullptr) return refuseUnknownRequest(scb);
  (module->*kHandler)(scb);
}

enum class RequestKind { Ordinary = 0, SignOn = 1, SignOff = 2 };

// Signing on and off have no handler, because both are sent to kovsc00 by their kind. A row of the
// ordinary kind needs one, as runInSession calls it without a test.
struct Request {
  std::string_view code;
  void (*handler)(SystemCtlBlk&);  // of an ordinary request
  std::int16_t minimumAreaLength;
  RequestKind kind = RequestKind::Ordinary;
};

constexpr Request RequestTable[] = {
    {"SIGN", nullptr, 0, RequestKind::SignOn},
    {"SOFF", nullptr, 0, RequestKind::SignOff},
    {"ACCS", kovac00, 0},
    {"LEAV", kovac00, 0},
    {"GLAD", kovgladn, 256},
    {"GETL", kovra00, 256},
    {"GDOC", inWordModule<&WordIndexModule::kovgdocn>, 0},
    {"GETW", inWordModule<&WordIndexModule::kovsr00>, 256},
    {"GETX", inWordModule<&WordIndexModule::kovsr00>, 256},
    {"GETY", inWordModule<&WordIndexModule::kovsr00>, 256},
    {"QUER", inWordModule<&WordIndexModule::kovsr00>, 46},
    {"QUEF", inWordModule<&WordIndexModule::kovsr00>, 46},
    {"PURQ", kovra00, 0},
};

// The area length, or what the area really holds if that is less.
std::int16_t usableLength(const RequestArea& area) {
  const auto held = static_cast<std::int16_t>(area.replyEnd() - RequestArea::kReplyOffset);
  return std::min(area.areaLength(), held);
}

void runInSession(SystemCtlBlk& scb, const Request& request) {
  std::string& pending = scb.session->pendingContinuation;
  // A continuation survives only if the same code comes again without parameters. "GETL" with a
  // text therefore starts a new list instead of giving the next page.
  if (pending != request.code || !scb.parameters->empty()) pending.clear();
  if (request.kind == RequestKind::SignOff) return kovsc00(scb, nullptr);
  request.handler(scb);
}

void dispatch(SystemCtlBlk& scb, const CallerIdentity& caller) {
  const Request* request = std::ranges::find(RequestTable, scb.requestArea->code(), &Request::code);
  if (request == std::end(RequestTable)) return refuseUnknownRequest(scb);

  const std::int16_t length = usableLength(*scb.requestArea);
  // An area declared as 300 bytes that holds only 200 counts as 200, and is refused for "GETL",
  // which needs 256. The length is checked before the session, so it also decides which refusal a
  // caller without a session gets.
  if (length < request->minimumAreaLength) {
    refuse(scb, "SRE05", {Insert::number(length), Insert::number(request->minimumAreaLength)});
  } else if (request->kind == RequestKind::SignOn) {
    // A second sign-on is refused and leaves the running session as it is.
    if (scb.session) return refuse(scb, "SRE11");
    kovsc00(scb, &caller);
  } else if (!scb.session) {
    refuse(scb, "SRE12",
           {Insert::characters(caller.userNode), Insert::characters(caller.userName),
            Insert::characters(request->code)});
  } else {
    runInSession(scb, *request);
  }
}

void traceEntry(const SystemCtlBlk& scb) {
  constexpr std::size_t kTracedParameters = 44;
  // Tested first, so that no text is put together when nobody traces.
  if (!scb.isTracing()) return;
  std::string data(scb.requestArea->code());
  data += scb.parameters->text().substr(0, kTracedParameters);
  g_ctrace(scb, "SRE00", data, TraceLevel::Entry);
}

// The request with its flags, and its outcome.
void traceExit(const SystemCtlBlk& scb) {
  if (!scb.isTracing()) return;
  const std::string_view area = asText(scb.requestArea->bytes());
  // Takes bytes 0 to 7 and 16 to 31 of the area; those between are left out.
  g_ctrace(scb, "SRE99", std::string(area.substr(0, 8)).append(area.substr(16, 16)),
           TraceLevel::Exit);
}

// The names stand at fixed places: in "(USERNODE,USERNAME)" the first takes positions 1 to 8 and
// the second 10 to 17, so shorter names must be padded. The start is held within the text, because
// substr throws beyond its end; a text that is too short gives an empty name.
CallerIdentity identityOf(std::string_view caller) {
  constexpr std::size_t kUserNode = 1;
  constexpr std::size_t kUserName = 10;
  constexpr std::size_t kLength = 8;
  return {caller.substr(std::min(kUserNode, caller.size()), kLength),
          caller.substr(std::min(kUserName, caller.size()), kLength)};
}

}  // namespace

void kovsre(SystemCtlBlk& scb, const CallerIdentity& caller) {
  traceEntry(scb);
  // Comes before the dispatch, so that what the handlers and refusals put into the reply is kept.
  scb.requestArea->resetReply();
  dispatch(scb, caller);
  traceExit(scb);
}

std::int32_t g_drf_interface(SystemCtlBlk& scb, std::string_view caller, RequestArea& area,
                             const ReqParms& parameters) {
  if (scb.environmentName.empty()) scb.environmentName = "CMS";
  scb.requestArea = &area;
  scb.parameters = &parameters;
  // The parameters belong to the caller and are known only during the call; the guard takes the
  // pointer back even when a handler throws. The request area stays set.
  const ScopeExit forgetParameters([&] { scb.parameters = nullptr; });
  kovsre(scb, identityOf(caller));
  return area.returnCode();
}

}  // namespace orn
