// What the commands share.
#pragma once

#include "code/headers/admin/administration.h"
#include "code/headers/indexing/index_interface.h"
#include "code/headers/protocol/command_names.h"
#include "code/headers/protocol/commands.h"
#include "platform/services/buffer.h"

namespace orn {

// Only the header of the group's start is read, and nothing of it is checked.
void skipCommandDataHeader(KOVBuffer& in);
bool atEndOfCommandData(KOVBuffer& in);

// The next item as a function code; one that names no function is 116.
KOVEnumFctCode readFunctionCode(KOVBuffer& in);

// The administration view of an index, with its snapshot taken.
class IndexSnapshot : public KOVAdministration {
 public:
  IndexSnapshot(KOVQZEnvironment& environment, const KOVIndexID& id);
};

}  // namespace orn
