// The frame of the commands that act on one index.
#include "protocol/commands/index_command.h"

#include "code/headers/indexing/index_factory.h"
#include "platform/services/trace.h"

namespace orn {

// Gives the commands on one index their common frame: the group's header is skipped, the index
// name is read as the first item and traced, and run() gets it with `in` standing just behind it.
// Each command reads its own arguments from there. The result is 0 whenever run() returns, so a
// command can report a failure only by throwing.
std::uint16_t IndexCommand::Execute(KOVBuffer& in, KOVBuffer& out) {
  const KOVFunctionTrace trace(TraceComponent::Commands, traceClass(), "Execute");
  skipCommandDataHeader(in);
  const KOVDsCharItem name(in);
  traceName(trace, name.view());
  run({KOVIndexID::fromRequest(name.view()), in, out});
  return 0;
}

void IndexCommand::traceName(const KOVFunctionTrace& trace, std::string_view name) const {
  trace.note(" indexName ", name, " length = ", name.size());
}

std::unique_ptr<KOVIndexInterface> IndexCommand::openIndex(const Request& request) const {
  return KOVIndexFactory::createIndex(environment(), request.index, KOV_FOREGROUND);
}

void skipCommandDataHeader(KOVBuffer& in) { in.skip(KOVDsItemHdr::kSize); }

bool atEndOfCommandData(KOVBuffer& in) {
  // The end item stays unread, so loops can ask this before each item.
  return in.peek().is(Item::CommandData, ItemType::GroupEnd);
}

KOVEnumFctCode readFunctionCode(KOVBuffer& in) {
  const std::uint16_t code = KOVDsUShortItem(in).value;
  // The range is checked before the cast, and both of its ends are valid codes.
  if (code < KOVFCT_SEARCH || code > KOVFCT_CLEANUP) raise(Error::BadRequest);
  return static_cast<KOVEnumFctCode>(code);
}

IndexSnapshot::IndexSnapshot(KOVQZEnvironment& environment, const KOVIndexID& id)
    : KOVAdministration(environment, id) {
  init();
  refresh();
}

}  // namespace orn
