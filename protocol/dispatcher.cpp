// From the envelope of a request to its command.
#include "code/headers/protocol/dispatcher.h"

#include "code/headers/protocol/command_names.h"
#include "code/headers/protocol/commands.h"
#include "code/headers/protocol/stream_buffer.h"
#include "code/headers/search/search_command.h"
#include "platform/services/trace.h"

namespace orn {
namespace {

// Turns the command name in a request's envelope into a command object and runs it.
// KOVRequestControl() reads the envelope first, which leaves the input cursor just behind it, then
// walks a constant table that pairs names with factories. The matching factory gets the
// environment and the block, and Execute() on the new object takes over both buffers. A name that
// matches no row raises BadRequest.
constexpr int kTraceClass = 27;

// The block parameter goes unused, but it has to be there so that each factory fits the one
// function pointer type in kCommands.
template <typename Command>
std::unique_ptr<KOVCmd> make(KOVQZEnvironment& environment, ComABlockS*) {
  return std::make_unique<Command>(environment);
}

// One command class serves two table rows. The plain row passes a null block and false, the
// interactive row the real block and true, so a plain search gets no block through this
// constructor.
template <bool kInteractive>
std::unique_ptr<KOVCmd> makeSearch(KOVQZEnvironment& environment, ComABlockS* block) {
  return std::make_unique<KOVCmdSearch>(environment, kInteractive ? block : nullptr, kInteractive);
}

// Rows are tried from the top and the first equal name wins, so names must stay distinct. A new
// command needs a row here to be reachable.
constexpr struct {
  CommandName name;
  std::unique_ptr<KOVCmd> (*make)(KOVQZEnvironment&, ComABlockS*);
} kCommands[] = {
    {command::kSearch, makeSearch<false>},
    {command::kQueryAdminTable, make<KOVCmdQueryAdminTable>},
    {command::kGetDocumentInputTable, make<KOVCmdGetDocumentInputTable>},
    {command::kQueryServer, make<KOVCmdQueryServer>},
    {command::kGetIndexState, make<KOVCmdGetIndexState>},
    {command::kUpdateIndex, make<KOVCmdUpdateIndex>},
    {command::kScheduleDocument, make<KOVCmdScheduleDocument>},
    {command::kClearIndexQueue, make<KOVCmdClearIndexQueue>},
    {command::kReorgIndex, make<KOVCmdReorgIndex>},
    {command::kSuspendIndex, make<KOVCmdSuspendIndex>},
    {command::kResumeIndex, make<KOVCmdResumeIndex>},
    {command::kInteractiveSearch, makeSearch<true>},
    {command::kSetDocumentInputTable, make<KOVCmdSetDocumentInputTable>},
    {command::kGetIndexingRules, make<KOVCmdGetIndexingRules>},
    {command::kSetIndexingRules, make<KOVCmdSetIndexingRules>},
    {command::kGetIndexingMessages, make<KOVCmdGetIndexingMessages>},
    {command::kDeleteIndexingMessages, make<KOVCmdDeleteIndexingMessages>},
    {command::kGetIndexNames, make<KOVCmdGetIndexNames>},
    {command::kSetIndexFunctionStatus, make<KOVCmdSetIndexFunctionStatus>},
    {command::kGetIndexFunctionStatus, make<KOVCmdGetIndexFunctionStatus>},
    {command::kGetIndexInfo, make<KOVCmdGetIndexInfo>},
    {command::kDeleteIndex, make<KOVCmdDeleteIndex>},
    {command::kClearIndex, make<KOVCmdClearIndex>},
    {command::kCreateIndex, make<KOVCmdCreateIndex>},
    {command::kCleanUpIndex, make<KOVCmdCleanUpIndex>},
    {command::kGetIndexModelFile, make<KOVCmdGetIndexModelFile>},
};

// Returns the last command name in the envelope; every other item is passed over.
std::string readRequestEnvelope(KOVBuffer& in) {
  std::string name;
  KOVDsItemHdr item;
  do {
    in.get(item);
    if (item.codePoint == Item::CommandName) {
      // The string must have its full length before the read, since get() writes straight into its
      // characters.
      name.resize(item.bodyLength());
      in.get(name.data(), name.size());
    } else if (item.codePoint != Item::Request && item.codePoint != Item::Envelope) {
      // Request and Envelope items are left out of this skip because they enclose the others: the
      // loop goes on with the items inside them. Any other unknown item is stepped over by its own
      // length, so the next header is read from the right place.
      in.skip(item.bodyLength());
    }
  } while (!item.is(Item::Envelope, ItemType::GroupEnd));
  return name;
}

}  // namespace

std::uint16_t KOVRequestControl(KOVDsBuffer& in, KOVDsBuffer& out, KOVQZEnvironment& environment,
                                ComABlockS* block) {
  const KOVFunctionTrace trace(TraceComponent::Commands, kTraceClass, "Execute");
  const std::string name = readRequestEnvelope(in);
  for (const auto& command : kCommands) {
    if (command.name.bytes() != name) continue;
    // The command is a temporary, gone at the end of this statement and so before the trace note.
    // If Execute() throws, the note is not written.
    const std::uint16_t returnCode = command.make(environment, block)->Execute(in, out);
    trace.note(" returnCode from Execute ", returnCode);
    return returnCode;
  }
  raise(Error::BadRequest);
}

}  // namespace orn
