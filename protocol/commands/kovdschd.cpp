// The command that schedules documents.
#include "protocol/commands/index_command.h"

namespace orn {
namespace {

DocumentAction actionOf(Item item) {
  if (item == Item::AddDocument) return DocumentAction::AddOrReplace;
  if (item == Item::DeleteDocument) return DocumentAction::Delete;
  raise(Error::BadDocumentList);
}

}  // namespace

// The whole list is read first, so a request that is refused has not touched the index.
void KOVCmdScheduleDocument::run(const Request& request) {
  KOVDIDList list;
  while (!atEndOfCommandData(request.in)) {
    const DocumentAction action = actionOf(request.in.peek().codePoint);
    list.add(KOVDocumentID::fromRequest(KOVDsCharItem(request.in).view()), action);
  }
  openIndex(request)->schedule(list);
}

}  // namespace orn
