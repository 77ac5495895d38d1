// What the index modules keep for a process. It belongs to the environment.
#pragma once

#include "code/headers/admin/environment.h"
#include "code/headers/admin/index_module.h"
#include "modules/common/search/kept_sessions.h"

namespace orn {

struct ModuleServices final : KOVLingServices {
  static ModuleServices& of(const KOVQZEnvironment& environment) {
    return static_cast<ModuleServices&>(*environment.get_lingServices());
  }

  explicit ModuleServices(const KOVLocation& resourcePath) : resourcePath(resourcePath) {}

  KOVLocation resourcePath;  // where the thesauri are
  KeptSessions sessions;
};

}  // namespace orn
