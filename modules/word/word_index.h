// The index object of the word module.
#pragma once

#include "modules/common/module_index.h"

namespace orn {

class KOVIndex final : public ModuleIndex {
 public:
  KOVIndex(KOVQZEnvironment& environment, const KOVIndexID& id, KOV_PROCESS_TYPE type);

 private:
  std::uint32_t invert(KOVDocument& document, Inverter& inverter) override;
};

}  // namespace orn
