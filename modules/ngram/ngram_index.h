// The index object of the n-gram module.
#pragma once

#include "modules/common/module_index.h"

namespace orn {

class KOVVRDIndex final : public ModuleIndex {
 public:
  KOVVRDIndex(KOVQZEnvironment& environment, const KOVIndexID& id, KOV_PROCESS_TYPE type)
      : ModuleIndex(environment, id, type, std::make_unique<ListBuilder>()) {}

 private:
  std::uint32_t invert(KOVDocument& document, Inverter& inverter) override;
};

}  // namespace orn
