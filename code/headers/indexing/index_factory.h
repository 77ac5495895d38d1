// From the type of an index to the objects of the module that serves it.
#pragma once

#include <memory>

#include "code/headers/admin/process_type.h"

namespace orn {

class KOVIndexFileService;
class KOVIndexID;
class KOVIndexInfo;
class KOVIndexInterface;
class KOVQZEnvironment;

// A type without a module is 1106. The forms that take an id look the index up in the catalog, and
// raise 1015, 1017 or 1018 when they cannot open it.
struct KOVIndexFactory {
  static std::unique_ptr<KOVIndexInterface> createIndex(KOVQZEnvironment& environment,
                                                        const KOVIndexID& id,
                                                        KOV_PROCESS_TYPE type);

  static std::unique_ptr<KOVIndexFileService> getIndexFileService(KOVQZEnvironment& environment,
                                                                  const KOVIndexInfo& info);
  static std::unique_ptr<KOVIndexFileService> getIndexFileService(KOVQZEnvironment& environment,
                                                                  const KOVIndexID& id);
};

}  // namespace orn
