// The list of an instance's indexes in a reply.
#include "code/headers/admin/index_list.h"

#include "platform/services/buffer.h"

namespace orn {

void KOVIndexList::write(KOVBuffer& reply) const {
  for (const KOVIndexListEntry& index : entries_) {
    const NoFlushRegion inOneSegment(reply);
    reply.startGroup(Item::IndexGroup);
    reply.putChars(Item::IndexName, index.view());
    if (!index.get_libraryID().empty()) {
      reply.putChars(Item::LibraryId, index.get_libraryID().view());
    }
    reply.endGroup(Item::IndexGroup);
  }
}

}  // namespace orn
