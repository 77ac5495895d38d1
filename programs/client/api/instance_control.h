// Starting and stopping all the programs of an instance.
#pragma once

#include "code/headers/admin/settings.h"

namespace orn {

// Both take settings that have been read. They wait for each other, work whatever was killed
// before, and return false when there was nothing to do.

// Brings up what is missing of daemon and server, and returns when requests are answered.
bool startInstance(const KOVSettings& settings);
// Returns when server, background programs and daemon are gone.
bool stopInstance(const KOVSettings& settings);

}  // namespace orn
