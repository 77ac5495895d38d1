// What the index objects of both modules have in common.
#pragma once

#include <cstdint>
#include <memory>

#include "code/headers/indexing/index_interface.h"
#include "modules/common/store/list_builder.h"

namespace orn {

class ModuleIndex : public KOVIndexInterface {
 protected:
  ModuleIndex(KOVQZEnvironment& environment, const KOVIndexID& id, KOV_PROCESS_TYPE type,
              std::unique_ptr<ListBuilder> builder)
      : KOVIndexInterface(environment, id, type, std::move(builder)) {}

  // Hands the text to the inverter and answers its length. Raises 823 for one that is too long.
  virtual std::uint32_t invert(KOVDocument& document, Inverter& inverter) = 0;

 private:
  DocumentStatus indexDocument(KOVDocument& document, std::uint32_t& reason) final;
  // The deletions wait for the next update, like any other request.
  void cleanUpScheduled() final {}
};

}  // namespace orn
