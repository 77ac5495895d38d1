// The command that starts an update.
#include "code/headers/admin/document_input_table.h"
#include "protocol/commands/index_command.h"

namespace orn {

// Starts the update of an index. If the index has a document model, its input table must hold
// rules for the model, or the command fails with NoIndexingRules before the update begins.
void KOVCmdUpdateIndex::run(const Request& request) {
  const auto index = openIndex(request);
  if (index->testIndexFlag(kDocumentModelBit)) {
    KOVDocumentModelDitEntry model;
    KOVDocumentInputTable table(index->getDataDirectory());
    if (!table.getIndexingRules(model)) raise(Error::NoIndexingRules);
  }
  index->update();
}

}  // namespace orn
