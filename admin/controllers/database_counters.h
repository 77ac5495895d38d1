// Which of an index's four in-use counters counts the readers of a generation.
#pragma once

#include "code/headers/admin/index_types.h"
#include "code/headers/runtime/index_semaphores.h"

namespace orn {

constexpr KOVDataBase primaryDatabase(KOVActiveDB generation) {
  return generation == kGeneration2 ? KOV_DB_PRIMARY2 : KOV_DB_PRIMARY1;
}

constexpr KOVDataBase secondaryDatabase(KOVActiveDB generation) {
  return generation == kGeneration2 ? KOV_DB_SECONDARY2 : KOV_DB_SECONDARY1;
}

}  // namespace orn
