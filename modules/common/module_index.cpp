// The frame around the indexing of one document.
#include "modules/common/module_index.h"

#include "platform/documents/document.h"

namespace orn {

DocumentStatus ModuleIndex::indexDocument(KOVDocument& document, std::uint32_t& reason) {
  auto& builder = static_cast<ListBuilder&>(engine());
  Inverter& inverter = builder.inverter();
  builder.startDocument(document.get_id());
  inverter.startDocument(builder.documentNumber());
  try {
    const std::uint32_t length = invert(document, inverter);
    inverter.endDocument(length);
    builder.addWords(length);
  } catch (const KOVException& error) {
    if (error.code() != Error::WordCounterLimit) throw;
    // What the inverter has of it stays in the lists, hidden like any deleted document.
    builder.cancelDocument();
    reason = error.getServerRC();
    return DocumentStatus::NotIndexed;
  }
  builder.endDocument();
  return DocumentStatus::Indexed;
}

}  // namespace orn
